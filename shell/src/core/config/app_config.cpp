/*
 * Fills the application's configuration from fixed values and the build settings, copying the
 * string views into strings of its own.
 */
#include "core/config/app_config.h"

#include "core/bridge/command_sets.h"

namespace velmo {

AppConfig makeAppConfig(const BuildSettings& settings) {
    AppConfig config;
    config.productName = "Velmo";
    config.version = std::string(settings.version);
    config.identifier = "ru.velmo.desktop";
    config.packageName = "velmo-desktop";
    config.description = "Velmo — рабочий кабинет и штаб (десктоп)";
    // Fields not named here keep the defaults of WindowConfig, such as resizable and visible.
    config.windows.push_back(WindowConfig{
        .label = "main",
        .url = "/cabinet/",
        .title = "Velmo",
        .width = 1440,
        .height = 900,
        .minWidth = 1024,
        .minHeight = 680,
    });
    config.updates.endpoints = {std::string(settings.updateFeedUrl)};
    config.updates.pubkey = std::string(settings.updatePubkey);
    config.updates.windowsInstallMode = "passive";
    // The label "main" has to match the window above, or its pages would fall outside this grant.
    config.acl.grants.push_back(AccessGrant{
        .windows = {"main", "document-*"},
        .appOriginOnly = true,
        .commands = grantedCommands(),
    });
    config.publicWebHost = std::string(settings.publicWebHost);
    config.apiOrigin = std::string(settings.apiOrigin);
    return config;
}

}  // namespace velmo
