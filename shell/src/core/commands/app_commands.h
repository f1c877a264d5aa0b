#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/bridge/command.h"
#include "core/config/app_context.h"

namespace velmo {

// The toolkit's housekeeping the web client uses: app|version, app|name, resources|close.
void addAppCommands(CommandRegistry& registry, const AppContext& context);

// What a desktop notification shows.
struct Notice {
    std::string title;
    std::string body;
    std::optional<std::string> icon;   // else the application's icon
    std::optional<std::string> sound;  // a sound name, when given
};

// Reads `options` of notification|notify; other fields are ignored.
Notice noticeFromOptions(const nlohmann::json& options);

// The notification facility: permission is always granted; notify hands the notice to `show` on
// the runtime and answers without waiting for it.
void addNotificationCommands(CommandRegistry& registry, const std::function<void(Notice)>& show,
                             const std::function<void(std::function<void()>)>& runLater);

}  // namespace velmo
