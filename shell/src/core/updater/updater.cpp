#include "core/updater/updater.h"

#include <cstdio>

#include "core/config/app_context.h"
#include "core/updater/manifest.h"
#include "core/updater/minisign.h"
#include "core/updater/target.h"
#include "core/updater/update_error.h"
#include "core/url/url.h"

namespace velmo {
namespace {

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

HttpHeaders headersFrom(const nlohmann::json& value) {
    HttpHeaders out;
    if (value.is_array()) {
        for (auto& pair : value) {
            if (pair.is_array() && pair.size() == 2 && pair[0].is_string() && pair[1].is_string())
                out.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
        }
    } else if (value.is_object()) {
        for (auto& [name, v] : value.items())
            if (v.is_string()) out.emplace_back(name, v.get<std::string>());
    }
    return out;
}

HttpRequest requestFor(std::string url, const HttpHeaders& given, const char* accept,
                       const std::optional<std::chrono::milliseconds>& timeout,
                       const std::optional<std::string>& proxy, const std::string& userAgent) {
    HttpRequest request;
    request.url = std::move(url);
    request.headers = given;
    if (!hasHeader(request.headers, "Accept")) request.headers.emplace_back("Accept", accept);
    if (!hasHeader(request.headers, "User-Agent")) request.headers.emplace_back("User-Agent", userAgent);
    request.timeout = timeout;
    request.proxy = proxy;
    return request;
}

void mergeHeaders(HttpHeaders& into, const HttpHeaders& more) {
    for (auto& header : more) into.push_back(header);
}

}  // namespace

UpdaterSettings updaterSettings(const AppContext& context, std::filesystem::path executable) {
    UpdaterSettings s;
    s.endpoints = context.config.updates.endpoints;
    s.pubkey = context.config.updates.pubkey;
    s.currentVersion = context.config.version;
    s.os = kTargetOs;
    s.arch = kTargetArch;
    s.executable = std::move(executable);
    s.userAgent = "velmo-updater/" + context.config.version;
    return s;
}

CheckOptions checkOptionsFrom(const nlohmann::json& payload) {
    CheckOptions o;
    if (!payload.is_object()) return o;
    if (auto it = payload.find("headers"); it != payload.end()) o.headers = headersFrom(*it);
    if (auto it = payload.find("timeout"); it != payload.end() && it->is_number() && it->get<double>() > 0)
        o.timeout = std::chrono::milliseconds(static_cast<long long>(it->get<double>()));
    if (auto it = payload.find("proxy"); it != payload.end() && it->is_string())
        o.proxy = it->get<std::string>();
    if (auto it = payload.find("target"); it != payload.end() && it->is_string())
        o.target = it->get<std::string>();
    if (auto it = payload.find("allowDowngrades"); it != payload.end() && it->is_boolean())
        o.allowDowngrades = it->get<bool>();
    return o;
}

nlohmann::json UpdateRecord::toPage(std::uint32_t rid) const {
    return {
        {"rid", rid},
        {"currentVersion", currentVersion},
        {"version", version},
        {"date", date ? nlohmann::json(*date) : nlohmann::json(nullptr)},
        {"body", body ? nlohmann::json(*body) : nlohmann::json(nullptr)},
        {"rawJson", rawJson},
    };
}

std::string fillEndpoint(std::string url, const UpdaterSettings& settings, const std::string& target) {
    const std::string bundleType = settings.bundleType.value_or("unknown");
    const std::pair<const char*, const std::string*> names[] = {
        {"current_version", &settings.currentVersion},
        {"target", &target},
        {"arch", &settings.arch},
        {"bundle_type", &bundleType},
    };
    for (auto& [name, value] : names) {
        replaceAll(url, "{{" + std::string(name) + "}}", *value);
        replaceAll(url, "%7B%7B" + std::string(name) + "%7D%7D", *value);
        replaceAll(url, "%7b%7b" + std::string(name) + "%7d%7d", *value);
    }
    return url;
}

std::shared_ptr<UpdateRecord> checkForUpdate(const UpdaterSettings& settings, const CheckOptions& options,
                                             HttpClient& http) {
    if (settings.endpoints.empty()) throw UpdateError("Updater does not have any endpoints set.");
    for (const std::string& endpoint : settings.endpoints) {
        auto url = parseUrl(endpoint);
        if (!url || url->scheme != "https")
            throw UpdateError("The configured updater endpoint must use a secure protocol like `https`.");
    }
    std::vector<std::string> targets;
    if (options.target) {
        targets = {*options.target};
    } else {
        if (settings.bundleType) targets.push_back(settings.targetKey() + "-" + *settings.bundleType);
        targets.push_back(settings.targetKey());
    }
    const std::string& placeholderTarget = options.target ? *options.target : settings.targetKey();

    std::optional<std::string> transportError;
    std::optional<ReleaseManifest> manifest;
    for (const std::string& endpoint : settings.endpoints) {
        HttpRequest request =
            requestFor(fillEndpoint(endpoint, settings, placeholderTarget), options.headers,
                       "application/json", options.timeout, options.proxy, settings.userAgent);
        HttpResponse response;
        try {
            response = http.get(request);
        } catch (const HttpTransportError& e) {
            transportError = e.what();
            continue;
        }
        if (response.status == 204) return nullptr;
        if (response.status >= 200 && response.status < 300) {
            manifest = parseReleaseManifest(response.body);
            break;
        }
        std::fprintf(stderr, "update endpoint %s did not respond with a successful status code (%ld)\n",
                     request.url.c_str(), response.status);
    }
    if (!manifest) throw UpdateError(transportError ? *transportError : std::string(kNoReleaseText));

    auto current = SemVer::parse(settings.currentVersion);
    if (!current) throw UpdateError("the current version is not a semantic version");
    bool offered = options.allowDowngrades ? manifest->version != *current : manifest->version > *current;
    if (!offered) return nullptr;

    PlatformEntry archive = chooseArchive(*manifest, targets);
    auto record = std::make_shared<UpdateRecord>();
    record->currentVersion = settings.currentVersion;
    record->version = manifest->versionText;
    record->date = manifest->pubDate;
    record->body = manifest->notes;
    record->rawJson = manifest->raw;
    record->url = archive.url;
    record->signature = archive.signature;
    record->headers = options.headers;
    record->timeout = options.timeout;
    record->proxy = options.proxy;
    return record;
}

std::string downloadUpdate(const UpdaterSettings& settings, const UpdateRecord& record, HttpClient& http,
                           const std::function<void(const nlohmann::json&)>& onEvent) {
    HttpRequest request = requestFor(record.url, record.headers, "application/octet-stream", record.timeout,
                                     record.proxy, settings.userAgent);
    std::string bytes;
    bool started = false;
    HttpResponse response;
    try {
        response = http.get(request, [&](std::optional<std::uint64_t> length, std::string_view chunk) {
            if (!started) {
                started = true;
                onEvent({{"event", "Started"},
                         {"data",
                          {{"contentLength", length ? nlohmann::json(*length) : nlohmann::json(nullptr)}}}});
            }
            bytes.append(chunk);
            onEvent({{"event", "Progress"}, {"data", {{"chunkLength", chunk.size()}}}});
        });
    } catch (const HttpTransportError& e) {
        throw UpdateError(e.what());
    }
    if (response.status < 200 || response.status >= 300)
        throw UpdateError("Download request failed with status: " + std::to_string(response.status));
    onEvent({{"event", "Finished"}});
    // Nothing reaches the disk before the archive is known to be genuine.
    verifyUpdateSignature(settings.pubkey, record.signature, bytes);
    return bytes;
}

namespace {

std::shared_ptr<UpdateRecord> recordFor(const CommandCall& call, const char* field) {
    auto rid = payloadRid(call.payload, field);
    if (!rid) throw UpdateError(std::string("the `") + field + "` argument is missing or not a resource id");
    auto record = call.resources->getAs<UpdateRecord>(call.caller.view, *rid);
    if (!record) throw UpdateError(invalidResourceText(*rid));
    // The call's own headers and time-out apply to this download only.
    auto copy = std::make_shared<UpdateRecord>(*record);
    CheckOptions extra = checkOptionsFrom(call.payload);
    mergeHeaders(copy->headers, extra.headers);
    if (extra.timeout) copy->timeout = extra.timeout;
    return copy;
}

std::function<void(const nlohmann::json&)> eventSink(const CommandCall& call) {
    auto channel = call.channel("onEvent");
    return [channel](const nlohmann::json& event) {
        if (channel) channel->send(event.dump());
    };
}

void installFor(const UpdaterSettings& settings, std::string_view bytes, const InstallSteps& steps) {
    auto bundle = bundleOf(settings.executable);
    if (!bundle) throw UpdateError("Failed to determine updater package extract path.");
    installUpdate(bytes, *bundle, steps);
}

}  // namespace

void addUpdaterCommands(CommandRegistry& registry, const std::shared_ptr<const UpdaterSettings>& settings,
                        const std::shared_ptr<HttpClient>& http, const InstallSteps& steps) {
    registry.add("updater|check", {RunOn::Runtime, [settings, http](CommandCall& call) {
                                       auto record =
                                           checkForUpdate(*settings, checkOptionsFrom(call.payload), *http);
                                       if (!record) return CommandResult::success();
                                       std::uint32_t rid = call.resources->add(call.caller.view, record);
                                       return CommandResult::success(record->toPage(rid));
                                   }});
    registry.add("updater|download",
                 {RunOn::Runtime, [settings, http](CommandCall& call) {
                      auto record = recordFor(call, "rid");
                      auto bytes = std::make_shared<UpdateBytes>();
                      bytes->bytes = downloadUpdate(*settings, *record, *http, eventSink(call));
                      return CommandResult::success(call.resources->add(call.caller.view, bytes));
                  }});
    registry.add("updater|install",
                 {RunOn::Runtime, [settings, steps](CommandCall& call) {
                      recordFor(call, "updateRid");
                      auto rid = payloadRid(call.payload, "bytesRid");
                      if (!rid) throw UpdateError("the `bytesRid` argument is missing or not a resource id");
                      auto bytes = call.resources->getAs<UpdateBytes>(call.caller.view, *rid);
                      if (!bytes) throw UpdateError(invalidResourceText(*rid));
                      installFor(*settings, bytes->bytes, steps);
                      return CommandResult::success();
                  }});
    registry.add("updater|download_and_install", {RunOn::Runtime, [settings, http, steps](CommandCall& call) {
                                                      auto record = recordFor(call, "rid");
                                                      std::string bytes = downloadUpdate(
                                                          *settings, *record, *http, eventSink(call));
                                                      installFor(*settings, bytes, steps);
                                                      return CommandResult::success();
                                                  }});
}

}  // namespace velmo
