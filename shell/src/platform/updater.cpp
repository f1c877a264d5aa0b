/*
 * Connects the core updater to the shell: on install it derives the settings from the application
 * context, builds a libcurl client with the configured CA file, and registers the commands with
 * both.
 */
#include "platform/updater.h"

#include "core/updater/curl_http.h"
#include "core/updater/relaunch.h"
#include "core/updater/updater.h"

namespace velmo::platform {

Facility updaterFacility() {
    return {"updater", [](Shell& shell) {
                const AppContext& context = shell.context();
                auto settings =
                    std::make_shared<UpdaterSettings>(updaterSettings(context, startedExecutable()));
                std::shared_ptr<HttpClient> http = makeCurlHttpClient(context.config.updates.caFile);
                addUpdaterCommands(shell.commands(), settings, http, defaultInstallSteps());
            }};
}

}  // namespace velmo::platform
