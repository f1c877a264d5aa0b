#pragma once

#include <functional>
#include <stdexcept>
#include <string>

#include "core/assets/asset_table.h"
#include "core/config/app_config.h"
#include "core/semver.h"

namespace velmo {

// Everything the shell knows at start: the configuration, the parsed version, the access-control
// tables and the embedded asset table. Immutable once built.
struct AppContext {
    AppConfig config;
    SemVer version;
    const AssetTable* assets = nullptr;
};

AppContext buildAppContext(const BuildSettings& settings, const AssetTable& assets);

// A start-up step that stops the process: the message goes to standard error, the status is 101.
struct StartupFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline constexpr std::size_t kContextThreadStack = std::size_t{8} * 1024 * 1024;
inline constexpr int kStartupFailureStatus = 101;

// Runs `build` on a dedicated thread with an 8 MiB stack and waits for it. Throws StartupFailure
// when the thread cannot be started or `build` throws.
AppContext buildOnContextThread(const std::function<AppContext()>& build);

}  // namespace velmo
