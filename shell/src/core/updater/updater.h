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
#include "core/updater/http_client.h"
#include "core/updater/install.h"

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

    std::string targetKey() const { return os + "-" + arch; }
};

UpdaterSettings updaterSettings(const AppContext& context, std::filesystem::path executable);

struct CheckOptions {
    HttpHeaders headers;
    std::optional<std::chrono::milliseconds> timeout;
    std::optional<std::string> proxy;
    std::optional<std::string> target;
    bool allowDowngrades = false;
};

// Reads the optional `headers` (name/value pairs), `timeout` (ms), `proxy`, `target`,
// `allowDowngrades` of a payload.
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
    HttpHeaders headers;
    std::optional<std::chrono::milliseconds> timeout;
    std::optional<std::string> proxy;

    nlohmann::json toPage(std::uint32_t rid) const;
};

// Downloaded and verified archive bytes (updater|download).
struct UpdateBytes : Resource {
    std::string bytes;
};

// Endpoints with their placeholders filled in.
std::string fillEndpoint(std::string url, const UpdaterSettings& settings, const std::string& target);

// Null when there is nothing newer (or the feed answered 204). Throws UpdateError.
std::shared_ptr<UpdateRecord> checkForUpdate(const UpdaterSettings& settings, const CheckOptions& options,
                                             HttpClient& http);

// Downloads the archive with the "Started"/"Progress"/"Finished" events and verifies its signature
// before returning it. Throws UpdateError.
std::string downloadUpdate(const UpdaterSettings& settings, const UpdateRecord& record, HttpClient& http,
                           const std::function<void(const nlohmann::json&)>& onEvent);

// updater|check, updater|download, updater|install, updater|download_and_install.
void addUpdaterCommands(CommandRegistry& registry, const std::shared_ptr<const UpdaterSettings>& settings,
                        const std::shared_ptr<HttpClient>& http, const InstallSteps& steps);

inline constexpr const char* kNoReleaseText = "Could not fetch a valid release JSON from the remote";

}  // namespace velmo
