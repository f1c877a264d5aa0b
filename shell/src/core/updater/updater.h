#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/bridge/command.h"
#include "core/bridge/resources.h"
#include "core/semver.h"
#include "core/updater/downloaded_update.h"
#include "core/updater/http_client.h"
#include "core/updater/install.h"
#include "core/updater/limits.h"

namespace velmo {

struct AppContext;

// What the updater knows of the program it updates.
struct UpdaterSettings {
    std::vector<std::string> endpoints;
    std::string pubkey;  // base64 of the Minisign public key file
    std::string currentVersion;
    std::string os;
    std::string arch;
    std::optional<std::string> bundleType;  // the package format installed from; this build records none
    std::filesystem::path executable;       // as started
    std::string userAgent;
    UpdateLimits limits;
    std::filesystem::path scratch;  // where downloads are kept until installed

    std::string targetKey() const { return os + "-" + arch; }
};

UpdaterSettings updaterSettings(const AppContext& context, std::filesystem::path executable);

struct CheckOptions {
    HttpHeaders headers;
    std::optional<std::chrono::milliseconds> timeout;
    std::optional<std::string> proxy;
    std::optional<std::string> target;
};

// Reads the optional `headers` (name/value pairs), `timeout` (ms), `proxy`, `target` of a payload.
// `allowDowngrades` is not honoured: only a newer version is ever offered or installed.
CheckOptions checkOptionsFrom(const nlohmann::json& payload);

// An offered update, held as a resource of the calling web view.
// The json member's destructor may allocate while it flattens nested values; running out of
// memory there ends the program either way.
// NOLINTNEXTLINE(bugprone-exception-escape)
struct UpdateRecord : Resource {
    std::string currentVersion;
    std::string version;
    std::optional<std::string> date;
    std::optional<std::string> body;
    nlohmann::json rawJson;
    std::string url;
    std::string signature;
    std::string target;  // the feed's target key of the archive
    HttpHeaders headers;
    std::optional<std::chrono::milliseconds> timeout;
    std::optional<std::string> proxy;

    nlohmann::json toPage(std::uint32_t rid) const;
};

// Endpoints with their placeholders filled in.
std::string fillEndpoint(std::string url, const UpdaterSettings& settings, const std::string& target);

// Null when there is nothing newer (or the feed answered 204). Throws UpdateError.
std::shared_ptr<UpdateRecord> checkForUpdate(const UpdaterSettings& settings, const CheckOptions& options,
                                             HttpClient& http);

// Streams the archive to a private file with the "Started"/"Progress"/"Finished" events, within the
// size cap, then verifies its signature and that the signed version and target are the offered ones
// and the version is newer than the running one. Throws UpdateError (the file is gone then).
std::shared_ptr<DownloadedUpdate> downloadUpdate(const UpdaterSettings& settings, const UpdateRecord& record,
                                                 HttpClient& http,
                                                 const std::function<void(const nlohmann::json&)>& onEvent);

// Refuses an archive whose signed release is not the offered one or not newer than the running one.
void checkSignedRelease(std::string_view trustedComment, const UpdateRecord& record,
                        const std::string& currentVersion);

// updater|check, updater|download, updater|install, updater|download_and_install, all on the
// updater's own thread.
void addUpdaterCommands(CommandRegistry& registry, const std::shared_ptr<const UpdaterSettings>& settings,
                        const std::shared_ptr<HttpClient>& http, const InstallSteps& steps);

inline constexpr const char* kNoReleaseText = "Could not fetch a valid release JSON from the remote";

}  // namespace velmo
