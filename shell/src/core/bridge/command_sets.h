#pragma once

#include <string>
#include <vector>

namespace velmo {

// The default command sets of the facilities, as granted to the shell's windows: the toolkit's
// housekeeping the web client uses, the notification facility, the updater, and of process control
// only relaunching (exiting is served but never granted).
inline const std::vector<std::string>& grantedCommands() {
    static const std::vector<std::string> commands = {
        "app|version",
        "app|name",
        "resources|close",
        "notification|is_permission_granted",
        "notification|request_permission",
        "notification|notify",
        "updater|check",
        "updater|download",
        "updater|install",
        "updater|download_and_install",
        "process|restart",
    };
    return commands;
}

}  // namespace velmo
