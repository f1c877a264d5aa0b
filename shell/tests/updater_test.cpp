#include "core/updater/updater.h"

#include <gtest/gtest.h>

#include <map>

#include "core/updater/manifest.h"
#include "core/updater/update_error.h"
#include "update_fixture.h"

namespace velmo {
namespace {

// Answers by URL; records every request.
struct FakeHttp : HttpClient {
    struct Answer {
        long status = 200;
        std::string body;
        bool transportError = false;
        std::optional<std::uint64_t> contentLength;
        std::vector<std::string> chunks;
    };
    std::map<std::string, Answer> answers;
    std::vector<HttpRequest> requests;

    HttpResponse get(const HttpRequest& request, const ChunkSink& sink) override {
        requests.push_back(request);
        auto it = answers.find(request.url);
        if (it == answers.end())
            throw HttpTransportError("error sending request for url (" + request.url + ")");
        const Answer& a = it->second;
        if (a.transportError) throw HttpTransportError("connection refused: " + request.url);
        if (sink && a.status >= 200 && a.status < 300) {
            for (auto& chunk : a.chunks) sink(a.contentLength, chunk);
            return {a.status, ""};
        }
        return {a.status, a.body};
    }
};

UpdaterSettings settingsFor(std::vector<std::string> endpoints) {
    UpdaterSettings s;
    s.endpoints = std::move(endpoints);
    s.currentVersion = "1.0.4";
    s.os = "linux";
    s.arch = "x86_64";
    s.userAgent = "velmo-updater/1.0.4";
    return s;
}

std::string manifest(const std::string& version, const std::string& extra = "") {
    return R"({"version":")" + version + R"(","notes":"Исправления","pub_date":"2025-03-01T10:00:00Z",)" +
           R"("platforms":{"linux-x86_64":{"url":"https://feed.test/velmo.tar.gz","signature":"c2ln"}})" +
           extra + "}";
}

std::string checkError(const UpdaterSettings& settings, FakeHttp& http, const CheckOptions& options = {}) {
    try {
        checkForUpdate(settings, options, http);
        return "";
    } catch (const UpdateError& e) {
        return e.what();
    }
}

const std::string kFeed = "https://feed.test/latest.json";

TEST(UpdateCheck, OffersOnlyNewerVersions) {
    struct Case {
        const char* version;
        bool offered;
        bool allowDowngrades;
    };
    for (auto [version, offered, downgrades] : std::initializer_list<Case>{
             {"v1.0.5", true, false},
             {"vv1.0.5", true, false},
             {"1.0.4", false, false},
             {"1.0.3", false, false},
             {"1.0.5-beta.1", true, false},
             {"1.0.4-rc.1", false, false},
             {"2.0.0", true, false},
             {"1.0.3", true, true},
             {"1.0.4", false, true},
         }) {
        FakeHttp http;
        http.answers[kFeed] = {200, manifest(version)};
        CheckOptions options;
        options.allowDowngrades = downgrades;
        auto record = checkForUpdate(settingsFor({kFeed}), options, http);
        EXPECT_EQ(record != nullptr, offered) << version;
        if (record) {
            std::string plain = version;
            while (plain.front() == 'v') plain.erase(0, 1);
            EXPECT_EQ(record->version, plain);
            EXPECT_EQ(record->currentVersion, "1.0.4");
            EXPECT_EQ(record->url, "https://feed.test/velmo.tar.gz");
            auto page = record->toPage(7);
            EXPECT_EQ(page["rid"], 7);
            EXPECT_EQ(page["body"], "Исправления");
            EXPECT_EQ(page["date"], "2025-03-01T10:00:00Z");
            EXPECT_EQ(page["rawJson"]["version"], version);
        }
    }
}

TEST(UpdateCheck, EndpointsInOrderWithTheirStatuses) {
    const std::string a = "https://a.test/latest.json", b = "https://b.test/latest.json";
    struct Case {
        const char* what;
        FakeHttp::Answer first, second;
        const char* error;  // "" when a record is offered, "-" when null
        size_t requests;
    };
    for (const Case& c : std::vector<Case>{
             {"204 means no update at once", {204, ""}, {200, manifest("1.0.5")}, "-", 1},
             {"404 then a manifest", {404, "nope"}, {200, manifest("1.0.5")}, "", 2},
             {"transport error then a manifest", {0, "", true}, {200, manifest("1.0.5")}, "", 2},
             {"a manifest stops the search", {200, manifest("1.0.5")}, {500, ""}, "", 1},
             {"404 twice", {404, ""}, {500, ""}, kNoReleaseText, 2},
             {"a transport error wins over a later 404", {0, "", true}, {404, ""}, "connection refused: ", 2},
             {"a body that is not JSON",
              {200, "<html>"},
              {200, manifest("1.0.5")},
              "the release JSON is not valid: ",
              1},
         }) {
        FakeHttp http;
        http.answers[a] = c.first;
        http.answers[b] = c.second;
        std::string error;
        std::shared_ptr<UpdateRecord> record;
        try {
            record = checkForUpdate(settingsFor({a, b}), {}, http);
        } catch (const UpdateError& e) {
            error = e.what();
        }
        if (std::string(c.error) == "-") {
            EXPECT_EQ(error, "") << c.what;
            EXPECT_FALSE(record) << c.what;
        } else if (std::string(c.error).empty()) {
            EXPECT_EQ(error, "") << c.what;
            EXPECT_TRUE(record) << c.what;
        } else {
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.what << ": " << error;
        }
        EXPECT_EQ(http.requests.size(), c.requests) << c.what;
    }
}

TEST(UpdateCheck, RequestHeadersPlaceholdersAndSettings) {
    FakeHttp http;
    auto settings =
        settingsFor({"https://feed.test/{{target}}/{{arch}}/%7B%7Bcurrent_version%7D%7D/latest.json"});
    http.answers["https://feed.test/linux-x86_64/x86_64/1.0.4/latest.json"] = {204, ""};
    CheckOptions options = checkOptionsFrom(nlohmann::json::parse(
        R"({"headers":[["X-Channel","beta"]],"timeout":1500,"proxy":"http://proxy.test:3128"})"));
    EXPECT_EQ(checkError(settings, http, options), "");
    ASSERT_EQ(http.requests.size(), 1u);
    const HttpRequest& r = http.requests[0];
    EXPECT_EQ(r.timeout, std::chrono::milliseconds(1500));
    EXPECT_EQ(r.proxy, "http://proxy.test:3128");
    auto has = [&](const char* name, const char* value) {
        return std::find(r.headers.begin(), r.headers.end(),
                         std::make_pair(std::string(name), std::string(value))) != r.headers.end();
    };
    EXPECT_TRUE(has("X-Channel", "beta"));
    EXPECT_TRUE(has("Accept", "application/json"));
    EXPECT_TRUE(has("User-Agent", "velmo-updater/1.0.4"));

    // The caller's Accept header replaces the default one.
    options.headers = {{"accept", "text/plain"}};
    http.requests.clear();
    checkError(settings, http, options);
    EXPECT_FALSE(has("Accept", "application/json"));

    FakeHttp none;
    EXPECT_EQ(checkError(settingsFor({}), none), "Updater does not have any endpoints set.");
    EXPECT_EQ(checkError(settingsFor({"http://feed.test/latest.json"}), none),
              "The configured updater endpoint must use a secure protocol like `https`.");
    EXPECT_TRUE(none.requests.empty());
}

TEST(UpdateManifest, EveryErrorText) {
    struct Case {
        const char* what;
        std::string body;
        std::string error;
        std::optional<std::string> target;
    };
    const std::string other =
        R"({"version":"1.0.5","platforms":{"darwin-x86_64":{"url":"u","signature":"s"}}})";
    for (const Case& c : std::vector<Case>{
             {"platform missing", other,
              "the platform `linux-x86_64` was not found in the response `platforms` object"},
             {"caller's target", other,
              "the platform `windows-x86_64` was not found in the response `platforms` object",
              "windows-x86_64"},
             {"top-level url missing", R"({"version":"1.0.5","signature":"s"})",
              "the `url` field was not set on the updater response"},
             {"top-level signature missing", R"({"version":"1.0.5","url":"https://feed.test/a.tar.gz"})",
              "the `signature` field was not set on the updater response"},
             {"no version", R"({"notes":"x"})", "the release JSON is not valid: missing field `version`"},
             {"version not semantic", R"({"version":"1.0"})",
              "the release JSON is not valid: `version` \"1.0\" is not a semantic version"},
             {"date not RFC 3339", R"({"version":"1.0.5","url":"u","signature":"s","pub_date":"01.03.2025"})",
              "the release JSON is not valid: `pub_date` \"01.03.2025\" is not an RFC 3339 date-time"},
             {"platforms not an object", R"({"version":"1.0.5","platforms":[]})",
              "the release JSON is not valid: `platforms` must be an object"},
             {"an entry without url", R"({"version":"1.0.5","platforms":{"linux-x86_64":{"signature":"s"}}})",
              "the release JSON is not valid: platform `linux-x86_64`: missing field `url`"},
         }) {
        FakeHttp http;
        http.answers[kFeed] = {200, c.body};
        CheckOptions options;
        options.target = c.target;
        EXPECT_EQ(checkError(settingsFor({kFeed}), http, options), c.error) << c.what;
    }

    // The top-level pair stands in for `platforms`; fields nobody reads are ignored.
    FakeHttp http;
    http.answers[kFeed] = {
        200, R"({"version":"1.0.5","url":"https://feed.test/top.tar.gz","signature":"c2ln","x":1})"};
    auto record = checkForUpdate(settingsFor({kFeed}), {}, http);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->url, "https://feed.test/top.tar.gz");
    EXPECT_EQ(record->date, std::nullopt);
    EXPECT_EQ(record->toPage(1)["date"], nullptr);

    auto twoKeys = parseReleaseManifest(other);
    try {
        chooseArchive(twoKeys, {"linux-x86_64-deb", "linux-x86_64"});
        FAIL();
    } catch (const UpdateError& e) {
        EXPECT_EQ(
            std::string(e.what()),
            "None of the fallback platforms [`linux-x86_64-deb`, `linux-x86_64`] were found in the response "
            "`platforms` object");
    }
}

TEST(UpdateManifest, Rfc3339) {
    for (const char* good : {"2025-03-01T10:00:00Z", "2025-03-01t10:00:00.123z", "2024-02-29T23:59:60+03:00",
                             "2025-12-31 00:00:00-11:30"})
        EXPECT_TRUE(isRfc3339(good)) << good;
    for (const char* bad :
         {"2025-03-01", "2025-02-29T10:00:00Z", "2025-13-01T10:00:00Z", "2025-03-01T24:00:00Z",
          "2025-03-01T10:00:00", "2025-03-01T10:00:00.Z", "2025-03-01T10:00:00+3:00"})
        EXPECT_FALSE(isRfc3339(bad)) << bad;
}

TEST(UpdateDownload, EventsInOrderThenTheSignatureIsChecked) {
    testing::TestKey key, other;
    const std::string archive = "0123456789abcdef";
    auto settings = settingsFor({kFeed});
    settings.pubkey = key.setting();
    UpdateRecord record;
    record.url = "https://feed.test/velmo.tar.gz";
    record.signature = encodeBase64(key.sign(archive));

    for (std::optional<std::uint64_t> length :
         {std::optional<std::uint64_t>(16), std::optional<std::uint64_t>()}) {
        FakeHttp http;
        http.answers[record.url] = {200, "", false, length, {"0123", "456789", "abcdef"}};
        std::vector<nlohmann::json> events;
        std::string bytes =
            downloadUpdate(settings, record, http, [&](const nlohmann::json& e) { events.push_back(e); });
        EXPECT_EQ(bytes, archive);
        ASSERT_EQ(events.size(), 5u);
        EXPECT_EQ(events[0],
                  nlohmann::json::parse(length ? R"({"event":"Started","data":{"contentLength":16}})"
                                               : R"({"event":"Started","data":{"contentLength":null}})"));
        EXPECT_EQ(events[1]["data"]["chunkLength"], 4);
        EXPECT_EQ(events[2]["data"]["chunkLength"], 6);
        EXPECT_EQ(events[3]["data"]["chunkLength"], 6);
        EXPECT_EQ(events[4], nlohmann::json::parse(R"({"event":"Finished"})"));
        auto accept = std::make_pair(std::string("Accept"), std::string("application/octet-stream"));
        EXPECT_NE(std::find(http.requests[0].headers.begin(), http.requests[0].headers.end(), accept),
                  http.requests[0].headers.end());
    }

    FakeHttp http;
    http.answers[record.url] = {200, "", false, 16, {archive}};
    settings.pubkey = other.setting();
    EXPECT_THROW(downloadUpdate(settings, record, http, [](const nlohmann::json&) {}), UpdateError);

    http.answers[record.url] = {404, "missing"};
    try {
        downloadUpdate(settings, record, http,
                       [](const nlohmann::json&) { ADD_FAILURE() << "event for a 404"; });
        FAIL();
    } catch (const UpdateError& e) {
        EXPECT_EQ(std::string(e.what()), "Download request failed with status: 404");
    }
}

}  // namespace
}  // namespace velmo
