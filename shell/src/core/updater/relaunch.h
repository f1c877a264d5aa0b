#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

// The executable and arguments the process was started with, recorded on the first call (made at
// start-up, before an update can move the program's files).
const std::filesystem::path& startedExecutable();
const std::vector<std::string>& startedArguments();  // without the program path

struct RelaunchPlan {
    std::filesystem::path program;
    std::vector<std::string> args;
};

// Inside "Contents/MacOS" of a bundle the program is the one its Info.plist names (an update may
// have renamed it); otherwise the same executable again.
RelaunchPlan relaunchPlan(const std::filesystem::path& executable, const std::vector<std::string>& args);

// The CFBundleExecutable entry of an XML property list.
std::optional<std::string> plistBundleExecutable(std::string_view plist);

}  // namespace velmo
