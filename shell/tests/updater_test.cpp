/*
 * Runs the updater's check and download with FakeHttp in place of the network, as version 1.0.4 on
 * linux-x86_64. The check tests serve release JSON to checkForUpdate and look at the offered
 * record, the error text and the requests sent. The download tests start from DownloadFixture,
 * whose record and signature describe a valid 1.0.5, and change what each case is about. A
 * FakeHttp collects requests until it is reset, so a test that reuses one has to clear it before
 * reading requests[0].
 */
#include "core/updater/updater.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "core/updater/manifest.h"
#include "core/updater/update_error.h"
#include "update_fixture.h"

namespace velmo {
namespace {

// Answers by URL; records every request and how much of each answer the sink took.
struct FakeHttp : HttpClient {
    // The tests fill this by position, as in {200, "", false, 16, {...}}, so the order of the
    // members matters.
    struct Answer {
        long status = 200;
        std::string body;  // one chunk, when `chunks` is empty
        bool transportError = false;
        std::optional<std::uint64_t> contentLength;
        std::vector<std::string> chunks;
    };
    // Looked up by the exact URL. An address without an answer fails like an unreachable server.
    std::map<std::string, Answer> answers;
    std::vector<HttpRequest> requests;
    // Includes the chunk that the sink refused.
    size_t chunksTaken = 0;

    // Only a 2xx answer reaches the sink. For any other status the body is dropped and just the
    // status comes back, so code under test that reports progress from the sink reports nothing
    // for a 404.
    HttpResponse get(const HttpRequest& request, const ChunkSink& sink) override {
        // Recorded before anything can throw, so that failed attempts count as requests too.
        requests.push_back(request);
        auto it = answers.find(request.url);
        if (it == answers.end())
            throw HttpTransportError("error sending request for url (" + request.url + ")");
        const Answer& a = it->second;
        if (a.transportError) throw HttpTransportError("connection refused: " + request.url);
        if (a.status >= 200 && a.status < 300) {
            std::vector<std::string> chunks = a.chunks;
            // An empty body with no chunks means that the sink is not called at all, as for a 204.
            if (chunks.empty() && !a.body.empty()) chunks.push_back(a.body);
            for (auto& chunk : chunks) {
                ++chunksTaken;
                // A sink that returns false ends the transfer with a transport error. The tests of
                // the size caps expect the updater to report its own text in place of this one.
                if (!sink(a.contentLength, chunk)) throw HttpTransportError("Failure writing output");
            }
        }
        return {a.status};
    }
};

// The common starting point. It sets no public key, which checks do not need here; DownloadFixture
// adds the key and replaces the shared temporary folder with one of its own.
UpdaterSettings settingsFor(std::vector<std::string> endpoints) {
    UpdaterSettings s;
    s.scratch = std::filesystem::temp_directory_path();
    s.endpoints = std::move(endpoints);
    s.currentVersion = "1.0.4";
    s.os = "linux";
    s.arch = "x86_64";
    s.userAgent = "velmo-updater/1.0.4";
    return s;
}

// `extra` is put inside the outer object after `platforms`, so it has to bring its own leading
// comma. The signature is far too short to be a real one; that is enough because a check hands the
// signature on without verifying it.
std::string manifest(const std::string& version, const std::string& extra = "") {
    return R"({"version":")" + version + R"(","notes":"Исправления","pub_date":"2025-03-01T10:00:00Z",)" +
           R"("platforms":{"linux-x86_64":{"url":"https://feed.test/velmo.tar.gz","signature":"c2ln"}})" +
           extra + "}";
}

// An empty result means only that nothing was thrown. It does not tell an offered update from
// none, so tests that need the difference call checkForUpdate themselves.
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
        bool allowDowngrades;  // asked for, never honoured
    };
    // Measured against the running 1.0.4. 1.0.5-beta.1 is offered because its numbers are already
    // higher, while 1.0.4-rc.1 comes before 1.0.4 and is not. The last three rows ask for
    // downgrades and must give the same results as without.
    for (auto [version, offered, downgrades] : std::initializer_list<Case>{
             {"v1.0.5", true, false},
             {"vv1.0.5", true, false},
             {"1.0.4", false, false},
             {"1.0.3", false, false},
             {"1.0.5-beta.1", true, false},
             {"1.0.4-rc.1", false, false},
             {"2.0.0", true, false},
             {"1.0.3", false, true},
             {"1.0.4", false, true},
             {"1.0.5", true, true},
         }) {
        FakeHttp http;
        http.answers[kFeed] = {200, manifest(version)};
        // The option takes the route of the page's JSON arguments, so the test also shows that
        // asking for a downgrade is no error.
        CheckOptions options = checkOptionsFrom({{"allowDowngrades", downgrades}});
        auto record = checkForUpdate(settingsFor({kFeed}), options, http);
        EXPECT_EQ(record != nullptr, offered) << version;
        if (record) {
            // All leading v's go: "vv1.0.5" gives the record's version 1.0.5, while rawJson keeps
            // the text as the manifest had it.
            std::string plain = version;
            while (plain.front() == 'v') plain.erase(0, 1);
            EXPECT_EQ(record->version, plain);
            EXPECT_EQ(record->currentVersion, "1.0.4");
            EXPECT_EQ(record->url, "https://feed.test/velmo.tar.gz");
            EXPECT_EQ(record->target, "linux-x86_64");
            // The number passed in comes back as `rid`. The manifest's `notes` appear as `body`
            // and its `pub_date` as `date`.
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
        // Any other text is compared as a prefix, because a URL or the parser's own message may
        // follow it.
        const char* error;  // "" when a record is offered, "-" when null
        size_t requests;
    };
    // A 204 or a 2xx body ends the search, even when the body is not JSON. Another status or a
    // transport error moves on to the next endpoint. If none is left, a transport error seen
    // earlier is reported in preference to the plain "no release" text. In the transport rows the
    // status 0 is never read, as the fake throws first.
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
            // rfind with start position 0 can only match at the very beginning, which makes it a
            // prefix test.
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.what << ": " << error;
        }
        // The count shows whether the second endpoint was asked, which the result alone would not
        // tell.
        EXPECT_EQ(http.requests.size(), c.requests) << c.what;
    }
}

TEST(UpdateCheck, RequestHeadersPlaceholdersAndSettings) {
    FakeHttp http;
    // The version's placeholder is percent-encoded, since %7B and %7D are "{" and "}", and both
    // spellings must be filled in. The outcome has to be exactly the address answered below; any
    // other would end in the fake's transport error and a non-empty checkError.
    auto settings =
        settingsFor({"https://feed.test/{{target}}/{{arch}}/%7B%7Bcurrent_version%7D%7D/latest.json"});
    http.answers["https://feed.test/linux-x86_64/x86_64/1.0.4/latest.json"] = {204, ""};
    // The options come as JSON, the way a page sends them. `timeout` is in milliseconds, so 1500
    // is a second and a half.
    CheckOptions options = checkOptionsFrom(nlohmann::json::parse(
        R"({"headers":[["X-Channel","beta"]],"timeout":1500,"proxy":"http://proxy.test:3128"})"));
    EXPECT_EQ(checkError(settings, http, options), "");
    ASSERT_EQ(http.requests.size(), 1u);
    const HttpRequest& r = http.requests[0];
    EXPECT_EQ(r.timeout, std::chrono::milliseconds(1500));
    EXPECT_EQ(r.proxy, "http://proxy.test:3128");
    EXPECT_EQ(r.lowSpeedBytesPerSecond, settings.limits.lowSpeedBytesPerSecond);
    EXPECT_EQ(r.lowSpeedTime, settings.limits.lowSpeedTime);
    // libcurl takes a limit of 0 as "no low-speed check", so being equal to the setting is not
    // enough.
    EXPECT_GT(r.lowSpeedBytesPerSecond, 0u);
    EXPECT_EQ(r.connectTimeout, settings.limits.connectTimeout);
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

    // Without the caller's time-out the default one applies.
    http.requests.clear();
    checkError(settings, http);
    ASSERT_EQ(http.requests.size(), 1u);
    EXPECT_EQ(http.requests[0].timeout, settings.limits.checkTimeout);

    // Both refusals come before any request: an empty endpoint list and an endpoint without https.
    // The last check holds the updater to that, since the fake records even failing requests.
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
        // When set, it takes the place of the linux-x86_64 made from the settings, also in the
        // error text.
        std::optional<std::string> target;
    };
    // Its only platform is one that neither the settings nor the cases below ask for. The same
    // text is used again for the list of fallback platforms.
    const std::string other =
        R"({"version":"1.0.5","platforms":{"darwin-x86_64":{"url":"u","signature":"s"}}})";
    // The texts are compared whole, including the quoted values. A manifest without `platforms` is
    // read through its top-level `url` and `signature`, so each of the two has a row in which only
    // that one is missing. In the row without a version nothing else is reported, although the
    // archive's fields are missing as well.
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
    EXPECT_EQ(record->target, "linux-x86_64");
    EXPECT_EQ(record->date, std::nullopt);
    EXPECT_EQ(record->toPage(1)["date"], nullptr);

    // chooseArchive is called directly because a check with one target gives the singular text.
    // With several candidates the message names them all, in the order they were given.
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
    // Covers lower-case "t" and "z", a space in place of "T", fractions of a second, the leap
    // second 60 and offsets of either sign. 2024 is a leap year, so 29 February exists.
    for (const char* good : {"2025-03-01T10:00:00Z", "2025-03-01t10:00:00.123z", "2024-02-29T23:59:60+03:00",
                             "2025-12-31 00:00:00-11:30"})
        EXPECT_TRUE(isRfc3339(good)) << good;
    // In order: no time, 29 February in a common year, month 13, hour 24, no offset, a dot without
    // digits after it, and an offset hour of one digit.
    for (const char* bad :
         {"2025-03-01", "2025-02-29T10:00:00Z", "2025-13-01T10:00:00Z", "2025-03-01T24:00:00Z",
          "2025-03-01T10:00:00", "2025-03-01T10:00:00.Z", "2025-03-01T10:00:00+3:00"})
        EXPECT_FALSE(isRfc3339(bad)) << bad;
}

// A signed release of 1.0.5 for linux-x86_64, offered as such, downloaded into a folder of its own.
struct DownloadFixture : ::testing::Test {
    // gtest builds a new fixture for every test, so key and folder are not shared between tests.
    testing::TestKey key;
    testing::TempDir scratch;
    // 16 bytes. The tests send it in pieces and announce its length as 16, so a change here has to
    // be carried over to them.
    const std::string archive = "0123456789abcdef";
    UpdaterSettings settings = settingsFor({kFeed});
    UpdateRecord record;
    FakeHttp http;

    // The settings get the public key and the record a signature made by the same key, so a
    // download succeeds until a test changes one of them. The private scratch folder is what lets
    // scratchIsEmpty notice anything left behind.
    void SetUp() override {
        settings.pubkey = key.setting();
        settings.scratch = scratch.path;
        record.version = "1.0.5";
        record.target = "linux-x86_64";
        record.url = "https://feed.test/velmo.tar.gz";
        record.signature = signedAs("velmo 1.0.5 linux-x86_64");
    }
    // Empty `data` stands for the fixture's archive. `comment` becomes the trusted comment, from
    // which the updater learns what release was signed, independently of what the feed says.
    std::string signedAs(const std::string& comment, const std::string& data = "") const {
        return encodeBase64(key.sign(data.empty() ? archive : data, "ED", comment));
    }
    // The finished download is not kept, so its file is removed before this returns. The scratch
    // folder must therefore be empty after a success as well as after an error.
    std::string downloadError() {
        try {
            downloadUpdate(settings, record, http, [](const nlohmann::json&) {});
            return "";
        } catch (const UpdateError& e) {
            return e.what();
        }
    }
    bool scratchIsEmpty() const { return std::filesystem::is_empty(scratch.path); }
};

TEST_F(DownloadFixture, EventsInOrderThenTheSignatureIsChecked) {
    // One pass with the length announced and one without; only the Started event may differ.
    for (std::optional<std::uint64_t> length :
         {std::optional<std::uint64_t>(16), std::optional<std::uint64_t>()}) {
        // Clears the requests of the pass before, so that requests[0] below belongs to this one.
        http = {};
        http.answers[record.url] = {200, "", false, length, {"0123", "456789", "abcdef"}};
        std::vector<nlohmann::json> events;
        auto download =
            downloadUpdate(settings, record, http, [&](const nlohmann::json& e) { events.push_back(e); });
        // Streamed to a private file, which goes with the download.
        EXPECT_EQ(testing::readFile(download->file()), archive);
        // Exactly 0600: neither group nor others may read or change the archive.
        EXPECT_EQ(std::filesystem::status(download->file()).permissions(),
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        // The file lies in a folder of its own inside the scratch folder, hence two steps up.
        EXPECT_EQ(download->file().parent_path().parent_path(), scratch.path);
        // The download object owns the file and its folder, and giving it up must remove both.
        download.reset();
        EXPECT_TRUE(scratchIsEmpty());
        EXPECT_EQ(http.requests[0].timeout, settings.limits.downloadTimeout);
        // One Started, one event for each of the three chunks, and one Finished.
        ASSERT_EQ(events.size(), 5u);
        EXPECT_EQ(events[0],
                  nlohmann::json::parse(length ? R"({"event":"Started","data":{"contentLength":16}})"
                                               : R"({"event":"Started","data":{"contentLength":null}})"));
        // Each event carries the size of its own chunk, not the running total: 4 + 6 + 6 = 16.
        EXPECT_EQ(events[1]["data"]["chunkLength"], 4);
        EXPECT_EQ(events[2]["data"]["chunkLength"], 6);
        EXPECT_EQ(events[3]["data"]["chunkLength"], 6);
        EXPECT_EQ(events[4], nlohmann::json::parse(R"({"event":"Finished"})"));
        auto accept = std::make_pair(std::string("Accept"), std::string("application/octet-stream"));
        EXPECT_NE(std::find(http.requests[0].headers.begin(), http.requests[0].headers.end(), accept),
                  http.requests[0].headers.end());
    }

    http.answers[record.url] = {200, "", false, 16, {archive}};
    // The archive arrives whole and is refused only afterwards, so this also shows that a refused
    // file does not stay behind.
    settings.pubkey = testing::TestKey().setting();
    EXPECT_EQ(downloadError(), "The signature was created with a different key than the one provided");
    EXPECT_TRUE(scratchIsEmpty());

    http.answers[record.url] = {404, "missing"};
    try {
        // Not even Started may be sent for a failed status, so the callback itself reports a
        // failure when it is called.
        downloadUpdate(settings, record, http,
                       [](const nlohmann::json&) { ADD_FAILURE() << "event for a 404"; });
        FAIL();
    } catch (const UpdateError& e) {
        EXPECT_EQ(std::string(e.what()), "Download request failed with status: 404");
    }
    EXPECT_TRUE(scratchIsEmpty());
}

TEST_F(DownloadFixture, AnArchiveOverTheCapIsRefusedWithoutReadingOn) {
    settings.limits.maxArchiveBytes = 10;
    struct Case {
        const char* what;
        std::optional<std::uint64_t> length;
        size_t chunksTaken;  // how far the transfer went before it was ended
    };
    // The chunks hold 4, 3, 6 and 3 bytes, so the running totals are 4, 7, 13 and 16, and the
    // third is the first to pass 10. An announced 16 is over the cap already at the first chunk.
    // An announced 8 is under it, so only counting the bytes that really arrive can stop that
    // transfer.
    for (const Case& c : std::initializer_list<Case>{
             {"announced by Content-Length", 16, 1},
             {"without a length, ended at the chunk that passes the cap", std::nullopt, 3},
             {"a lying Content-Length", 8, 3},
         }) {
        http = {};
        http.answers[record.url] = {200, "", false, c.length, {"0123", "456", "789abc", "def"}};
        EXPECT_EQ(downloadError(), "the update archive is larger than the allowed 10 bytes") << c.what;
        // Tells an early stop from a refusal after the whole body; four chunks would mean the
        // transfer ran to its end.
        EXPECT_EQ(http.chunksTaken, c.chunksTaken) << c.what;
        EXPECT_TRUE(scratchIsEmpty()) << c.what;
    }

    // The release JSON has its own, smaller cap.
    settings.limits.maxManifestBytes = 64;
    http.answers[kFeed] = {200, manifest("1.0.5")};
    // The cap of 10 bytes is still set here, so the 64 in the text shows that the check uses its
    // own limit.
    EXPECT_EQ(checkError(settings, http), "the release JSON is larger than the allowed 64 bytes");
}

TEST_F(DownloadFixture, TheSignedReleaseMustBeTheOfferedOneAndNewer) {
    struct Case {
        const char* what;
        std::string comment;
        std::string offered;  // the feed's version of the record
        std::string error;
    };
    // Every signature here is genuine and fits the archive, so what decides is the trusted comment
    // alone. It must name the product, the offered version and the record's target, and that
    // version must be higher than the running 1.0.4. The rows with 1.0.4, 1.0.2 and 1.0.4-rc.1
    // agree with the feed and are refused all the same.
    for (const Case& c : std::vector<Case>{
             {"as offered", "velmo 1.0.5 linux-x86_64", "1.0.5", ""},
             {"signed with a leading v", "velmo v1.0.5 linux-x86_64", "1.0.5", ""},
             {"an older build offered under a new number", "velmo 1.0.3 linux-x86_64", "1.0.5",
              "the archive is signed as version 1.0.3, not the offered 1.0.5"},
             {"a build for another target", "velmo 1.0.5 linux-aarch64", "1.0.5",
              "the archive is signed for linux-aarch64, not for linux-x86_64"},
             {"the running version", "velmo 1.0.4 linux-x86_64", "1.0.4",
              "the archive's version 1.0.4 is not newer than the running version 1.0.4"},
             {"an older version", "velmo 1.0.2 linux-x86_64", "1.0.2",
              "the archive's version 1.0.2 is not newer than the running version 1.0.4"},
             {"a pre-release of the running version", "velmo 1.0.4-rc.1 linux-x86_64", "1.0.4-rc.1",
              "the archive's version 1.0.4-rc.1 is not newer than the running version 1.0.4"},
             {"minisign's own comment", "timestamp:1700000000\tfile:velmo.tar.gz", "1.0.5",
              "the signature's trusted comment does not name the release (\"velmo VERSION TARGET\")"},
             {"another product", "other 1.0.5 linux-x86_64", "1.0.5",
              "the signature's trusted comment does not name the release (\"velmo VERSION TARGET\")"},
         }) {
        http.answers[record.url] = {200, "", false, 16, {archive}};
        // The record is shared by all rounds, so the version and the signature are both set anew
        // for each case.
        record.version = c.offered;
        record.signature = signedAs(c.comment);
        EXPECT_EQ(downloadError(), c.error) << c.what;
        EXPECT_TRUE(scratchIsEmpty()) << c.what;
    }
}

TEST(UpdaterCommands, RunOnTheUpdatersOwnThread) {
    CommandRegistry registry;
    // The commands are only registered and never run, so a FakeHttp without answers is enough.
    addUpdaterCommands(registry, std::make_shared<UpdaterSettings>(settingsFor({kFeed})),
                       std::make_shared<FakeHttp>(), defaultInstallSteps());
    EXPECT_EQ(registry.names(),
              (std::vector<std::string>{"updater|check", "updater|download", "updater|download_and_install",
                                        "updater|install"}));
    // Covers each registered name, so a command added later with another thread fails here as well
    // as in the list above.
    for (const std::string& name : registry.names())
        EXPECT_EQ(registry.find(name)->runOn, RunOn::UpdateThread) << name;
}

}  // namespace
}  // namespace velmo
