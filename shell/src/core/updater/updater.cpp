/*
 * Finds a newer release, downloads its archive and installs it, as commands a page can call. A
 * check stores an UpdateRecord among the caller's resources, a download turns a record into a
 * DownloadedUpdate, and an install takes both; the resource ids given to the page link the steps.
 * An archive reaches the install step only after its signature has been verified and
 * checkSignedRelease has matched the signed comment with the record. The commands run on the
 * update thread, and the failures detected here are thrown as UpdateError.
 */
#include "core/updater/updater.h"

#include <cstdio>
#include <filesystem>

#include "core/config/app_context.h"
#include "core/updater/manifest.h"
#include "core/updater/minisign.h"
#include "core/updater/target.h"
#include "core/updater/update_error.h"
#include "core/url/url.h"

namespace velmo {
namespace {

// The search resumes behind the inserted text, so a value that contains `from` is not replaced
// again and the loop ends.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Takes both `[["X-A", "1"]]` and `{"X-A": "1"}`; the list form can repeat a name. Entries whose
// name or value is not a string are skipped without an error.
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

// The caller's time-out replaces the default one; the connection and low-speed limits always apply.
HttpRequest requestFor(std::string url, const HttpHeaders& given, const char* accept,
                       const std::optional<std::chrono::milliseconds>& timeout,
                       std::chrono::milliseconds defaultTimeout, const std::optional<std::string>& proxy,
                       const UpdaterSettings& settings) {
    HttpRequest request;
    request.url = std::move(url);
    request.headers = given;
    // The defaults are added only where the caller gave no such header, so a caller's own Accept
    // or User-Agent wins.
    if (!hasHeader(request.headers, "Accept")) request.headers.emplace_back("Accept", accept);
    if (!hasHeader(request.headers, "User-Agent"))
        request.headers.emplace_back("User-Agent", settings.userAgent);
    request.timeout = timeout.value_or(defaultTimeout);
    request.proxy = proxy;
    request.connectTimeout = settings.limits.connectTimeout;
    request.lowSpeedBytesPerSecond = settings.limits.lowSpeedBytesPerSecond;
    request.lowSpeedTime = settings.limits.lowSpeedTime;
    return request;
}

std::string tooLargeText(const char* what, std::uint64_t limit) {
    return std::string(what) + " is larger than the allowed " + std::to_string(limit) + " bytes";
}

// Appends without looking for the same name, so a header given both at the check and at the
// download is in the list twice, the check's first.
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
    s.limits = context.config.updates.limits;
    std::error_code error;
    // The overload with an error code does not throw for a missing temporary folder, which leaves
    // room for the fallback.
    s.scratch = std::filesystem::temp_directory_path(error);
    if (error) s.scratch = "/tmp";
    return s;
}

// Lenient on purpose of the caller's payload: a field of the wrong type is left unset, and a
// payload that is not an object gives the plain defaults.
CheckOptions checkOptionsFrom(const nlohmann::json& payload) {
    CheckOptions o;
    if (!payload.is_object()) return o;
    if (auto it = payload.find("headers"); it != payload.end()) o.headers = headersFrom(*it);
    // Milliseconds, with the fraction cut off: 1500.7 becomes 1500. Zero and negative numbers
    // leave the time-out unset, and requestFor then takes the default.
    if (auto it = payload.find("timeout"); it != payload.end() && it->is_number() && it->get<double>() > 0)
        o.timeout = std::chrono::milliseconds(static_cast<long long>(it->get<double>()));
    if (auto it = payload.find("proxy"); it != payload.end() && it->is_string())
        o.proxy = it->get<std::string>();
    if (auto it = payload.find("target"); it != payload.end() && it->is_string())
        o.target = it->get<std::string>();
    return o;
}

// A missing date or body is sent as null, so the page finds the same keys in each record.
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

// Fills each placeholder in three spellings, as braces may already be percent-encoded in a URL, in
// upper or lower case. With x86_64 and 1.2.0, a path "/{{arch}}/{{current_version}}" becomes
// "/x86_64/1.2.0". An unset bundle type is written as "unknown".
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
    // The whole list is checked before the first request, so one endpoint without https fails the
    // check even when an earlier one would have answered.
    for (const std::string& endpoint : settings.endpoints) {
        auto url = parseUrl(endpoint);
        if (!url || url->scheme != "https")
            throw UpdateError("The configured updater endpoint must use a secure protocol like `https`.");
    }
    // chooseArchive takes the first key it finds, so the key with the bundle type must come before
    // the plain one. A target given by the caller replaces both and has no fallback.
    std::vector<std::string> targets;
    if (options.target) {
        targets = {*options.target};
    } else {
        if (settings.bundleType) targets.push_back(settings.targetKey() + "-" + *settings.bundleType);
        targets.push_back(settings.targetKey());
    }
    // The URL gets the plain key without the bundle type, which has a placeholder of its own.
    const std::string& placeholderTarget = options.target ? *options.target : settings.targetKey();

    std::optional<std::string> transportError;
    std::optional<ReleaseManifest> manifest;
    // Endpoints are tried in order. A transport error or a status outside 2xx moves on to the
    // next; 204 ends the check with no update; a 2xx body that is not a valid manifest throws at
    // once, without asking the remaining endpoints.
    for (const std::string& endpoint : settings.endpoints) {
        HttpRequest request = requestFor(fillEndpoint(endpoint, settings, placeholderTarget), options.headers,
                                         "application/json", options.timeout, settings.limits.checkTimeout,
                                         options.proxy, settings);
        std::string body;
        bool tooLarge = false;
        const std::uint64_t cap = settings.limits.maxManifestBytes;
        HttpResponse response;
        try {
            response = http.get(request, [&](std::optional<std::uint64_t> length, std::string_view chunk) {
                // An announced length above the cap stops the transfer before anything is stored.
                // The received bytes are counted as well, because the length can be absent or
                // wrong; `body` therefore never grows past the cap.
                tooLarge = (length && *length > cap) || body.size() + chunk.size() > cap;
                if (!tooLarge) body.append(chunk);
                return !tooLarge;
            });
        } catch (const HttpTransportError& e) {
            // Stopping from the callback may surface as a transport error, so the flag is tested
            // here as well as after a normal return. Otherwise an oversized body would look like a
            // network fault and the next endpoint would be tried.
            if (tooLarge) throw UpdateError(tooLargeText("the release JSON", cap));
            transportError = e.what();
            continue;
        }
        if (tooLarge) throw UpdateError(tooLargeText("the release JSON", cap));
        if (response.status == 204) return nullptr;
        if (response.status >= 200 && response.status < 300) {
            manifest = parseReleaseManifest(body);
            break;
        }
        std::fprintf(stderr, "update endpoint %s did not respond with a successful status code (%ld)\n",
                     request.url.c_str(), response.status);
    }
    // The latest transport error is preferred over the general text, even when another endpoint
    // answered with a failure status.
    if (!manifest) throw UpdateError(transportError ? *transportError : std::string(kNoReleaseText));

    auto current = SemVer::parse(settings.currentVersion);
    if (!current) throw UpdateError("the current version is not a semantic version");
    // Never an older or the same version, whatever the caller asks: a feed must not be able to
    // bring back a build with known faults.
    if (!(manifest->version > *current)) return nullptr;

    // Chosen only after the version comparison, so a feed that lacks this platform is no error
    // while it has nothing newer to offer.
    PlatformEntry archive = chooseArchive(*manifest, targets);
    auto record = std::make_shared<UpdateRecord>();
    record->currentVersion = settings.currentVersion;
    record->version = manifest->versionText;
    record->date = manifest->pubDate;
    record->body = manifest->notes;
    record->rawJson = manifest->raw;
    record->url = archive.url;
    record->signature = archive.signature;
    record->target = archive.target;
    // The check's headers, time-out and proxy stay with the record, so a later download uses them
    // too. An unset time-out stays unset here, and downloadUpdate then applies its own, separate
    // default.
    record->headers = options.headers;
    record->timeout = options.timeout;
    record->proxy = options.proxy;
    return record;
}

// A valid signature only shows that the key's holder signed the archive, not which release it is.
// If a feed offers 1.3.0 but links an archive signed as 1.2.0, the signature matches and the
// comparison with the record refuses it.
void checkSignedRelease(std::string_view trustedComment, const UpdateRecord& record,
                        const std::string& currentVersion) {
    auto signed_ = parseSignedRelease(trustedComment);
    if (!signed_)
        throw UpdateError(
            "the signature's trusted comment does not name the release (\"velmo VERSION TARGET\")");
    // A view into `signed_`, which lives to the end of the function. Leading "v"s go because
    // parseReleaseManifest removed them from the record's version too; the two are then compared
    // as text.
    std::string_view version = signed_->version;
    while (version.starts_with('v')) version.remove_prefix(1);
    // The feed's number and key are not signed; what the archive was signed as must agree with them.
    if (version != record.version)
        throw UpdateError("the archive is signed as version " + std::string(version) + ", not the offered " +
                          record.version);
    if (signed_->target != record.target)
        throw UpdateError("the archive is signed for " + signed_->target + ", not for " + record.target);
    // Compared with the running version once more, this time using the signed number. A version
    // that cannot be parsed counts as not newer.
    auto parsed = SemVer::parse(version);
    auto current = SemVer::parse(currentVersion);
    if (!parsed || !current || !(*parsed > *current))
        throw UpdateError("the archive's version " + std::string(version) +
                          " is not newer than the running version " + currentVersion);
}

// Sends "Started" with the first accepted chunk, "Progress" after each chunk written, and
// "Finished" before the signature is checked, so "Finished" does not mean that the update was
// accepted. If no chunk arrives, "Finished" can come without "Started".
std::shared_ptr<DownloadedUpdate> downloadUpdate(const UpdaterSettings& settings, const UpdateRecord& record,
                                                 HttpClient& http,
                                                 const std::function<void(const nlohmann::json&)>& onEvent) {
    HttpRequest request = requestFor(record.url, record.headers, "application/octet-stream", record.timeout,
                                     settings.limits.downloadTimeout, record.proxy, settings);
    auto download = DownloadedUpdate::create(settings.scratch);
    const std::uint64_t cap = settings.limits.maxArchiveBytes;
    std::uint64_t received = 0;
    bool started = false;
    std::optional<std::string> stopped;  // why the transfer was ended from here
    HttpResponse response;
    try {
        response = http.get(request, [&](std::optional<std::uint64_t> length, std::string_view chunk) {
            // Counted before writing, so the chunk that crosses the cap never reaches the disk.
            received += chunk.size();
            if ((length && *length > cap) || received > cap) {
                stopped = tooLargeText("the update archive", cap);
                return false;
            }
            if (!started) {
                started = true;
                onEvent({{"event", "Started"},
                         {"data",
                          {{"contentLength", length ? nlohmann::json(*length) : nlohmann::json(nullptr)}}}});
            }
            std::string error;
            if (!download->write(chunk, error)) {
                stopped = error;
                return false;
            }
            onEvent({{"event", "Progress"}, {"data", {{"chunkLength", chunk.size()}}}});
            return true;
        });
    } catch (const HttpTransportError& e) {
        // A stop made by the callback can come back as a transport error; its own reason, the size
        // or a failed write, takes precedence over the client's text.
        throw UpdateError(stopped ? *stopped : std::string(e.what()));
    }
    if (stopped) throw UpdateError(*stopped);
    // The status is looked at only after the transfer, so events may already have gone to the page
    // when this throws.
    if (response.status < 200 || response.status >= 300)
        throw UpdateError("Download request failed with status: " + std::to_string(response.status));
    // Must come before verifyUpdateFile, which opens the file anew by its path and has to find all
    // of its bytes there.
    download->finish();
    onEvent({{"event", "Finished"}});
    // Nothing is unpacked before the archive is known to be genuine and to be the offered release.
    std::string comment = verifyUpdateFile(settings.pubkey, record.signature, download->file());
    checkSignedRelease(comment, record, settings.currentVersion);
    return download;
}

namespace {

// The id is looked up together with the caller's view. The result is a copy, so the headers and
// time-out merged into it do not change the stored record, and a second download starts again from
// those of the check.
std::shared_ptr<UpdateRecord> recordFor(const CommandCall& call, const char* field) {
    auto rid = payloadRid(call.payload, field);
    if (!rid) throw UpdateError(std::string("the `") + field + "` argument is missing or not a resource id");
    auto record = call.resources->getAs<UpdateRecord>(call.caller.view, *rid);
    if (!record) throw UpdateError(invalidResourceText(*rid));
    // The call's own headers and time-out apply to this download only.
    auto copy = std::make_shared<UpdateRecord>(*record);
    // Only headers and time-out are taken from this payload; the proxy and target remain those of
    // the check.
    CheckOptions extra = checkOptionsFrom(call.payload);
    mergeHeaders(copy->headers, extra.headers);
    if (extra.timeout) copy->timeout = extra.timeout;
    return copy;
}

// The sink holds its own copy of the channel and does not refer to `call`. Without a channel the
// events are dropped and the download goes on.
std::function<void(const nlohmann::json&)> eventSink(const CommandCall& call) {
    auto channel = call.channel("onEvent");
    return [channel](const nlohmann::json& event) {
        if (channel) channel->send(event.dump());
    };
}

void installFor(const UpdaterSettings& settings, const DownloadedUpdate& download,
                const InstallSteps& steps) {
    // Looked up before anything is unpacked, so an unknown program folder fails with nothing
    // changed.
    auto bundle = bundleOf(settings.executable);
    if (!bundle) throw UpdateError("Failed to determine updater package extract path.");
    installUpdate(download.file(), *bundle, steps);
}

}  // namespace

// The handlers capture the shared pointers and a copy of `steps`, so they do not depend on the
// arguments of this call staying alive.
void addUpdaterCommands(CommandRegistry& registry, const std::shared_ptr<const UpdaterSettings>& settings,
                        const std::shared_ptr<HttpClient>& http, const InstallSteps& steps) {
    // Update transfers can take long; on their own thread they never hold up the app:// files.
    registry.add("updater|check", {RunOn::UpdateThread, [settings, http](CommandCall& call) {
                                       auto record =
                                           checkForUpdate(*settings, checkOptionsFrom(call.payload), *http);
                                       // No update is a success without a value, and no resource
                                       // is added for it.
                                       if (!record) return CommandResult::success();
                                       std::uint32_t rid = call.resources->add(call.caller.view, record);
                                       return CommandResult::success(record->toPage(rid));
                                   }});
    registry.add("updater|download",
                 {RunOn::UpdateThread, [settings, http](CommandCall& call) {
                      auto record = recordFor(call, "rid");
                      auto download = downloadUpdate(*settings, *record, *http, eventSink(call));
                      // Stored only once downloadUpdate has returned, so an archive that failed
                      // its checks never gets a resource id.
                      return CommandResult::success(call.resources->add(call.caller.view, download));
                  }});
    registry.add("updater|install",
                 {RunOn::UpdateThread, [settings, steps](CommandCall& call) {
                      auto record = recordFor(call, "updateRid");
                      // The page passes the record and the download as two separate ids, so they
                      // need not belong together. An archive that does not match this record's
                      // signature, version and target is refused below.
                      auto rid = payloadRid(call.payload, "bytesRid");
                      if (!rid) throw UpdateError("the `bytesRid` argument is missing or not a resource id");
                      auto download = call.resources->getAs<DownloadedUpdate>(call.caller.view, *rid);
                      if (!download) throw UpdateError(invalidResourceText(*rid));
                      // The file waited on disk since it was checked: check it again, against this record.
                      std::string comment =
                          verifyUpdateFile(settings->pubkey, record->signature, download->file());
                      checkSignedRelease(comment, *record, settings->currentVersion);
                      installFor(*settings, *download, steps);
                      return CommandResult::success();
                  }});
    registry.add("updater|download_and_install",
                 {RunOn::UpdateThread, [settings, http, steps](CommandCall& call) {
                      auto record = recordFor(call, "rid");
                      auto download = downloadUpdate(*settings, *record, *http, eventSink(call));
                      // No second check here: downloadUpdate has just verified this archive
                      // against the same record. The download gets no resource id either, as only
                      // this call uses it.
                      installFor(*settings, *download, steps);
                      return CommandResult::success();
                  }});
}

}  // namespace velmo
