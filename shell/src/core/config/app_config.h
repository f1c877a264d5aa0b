#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/config/build_settings.h"
#include "core/updater/limits.h"

namespace velmo {

struct WindowConfig {
    std::string label;
    std::string url;  // a path inside the app origin
    std::string title;
    int width = 0;
    int height = 0;
    int minWidth = 0;
    int minHeight = 0;
    bool resizable = true;
    bool decorated = true;
    bool visible = true;
    bool fullscreen = false;
    bool maximized = false;
    bool alwaysOnTop = false;
};

struct UpdateSettings {
    std::vector<std::string> endpoints;
    std::string pubkey;
    std::string windowsInstallMode;     // used only by Windows builds
    std::optional<std::string> caFile;  // test builds only: the test feed's authority; else the system store
    UpdateLimits limits;
};

// Which family commands the pages of some windows may call: window-label patterns ("main" exactly,
// or a prefix pattern ending in "*") for pages of the app origin.
struct AccessGrant {
    std::vector<std::string> windows;
    bool appOriginOnly = true;
    std::vector<std::string> commands;  // "family|command" names
};

struct AccessControlList {
    std::vector<AccessGrant> grants;
    std::vector<AccessGrant> denials;  // none in this program
};

// The application's fixed configuration: built once at start and shared read-only.
struct AppConfig {
    std::string productName;
    std::string version;
    std::string identifier;
    std::string packageName;
    std::string description;
    std::vector<WindowConfig> windows;
    std::optional<std::string> developmentUrl;         // development builds only
    std::optional<std::string> contentSecurityPolicy;  // none: pages are served as stored
    UpdateSettings updates;
    AccessControlList acl;
    std::string publicWebHost;
    std::string apiOrigin;
};

AppConfig makeAppConfig(const BuildSettings& settings);

}  // namespace velmo
