// Uploads in parts: sessions, parts, completion with its repair, instant uploads, expiry, the switch
// that turns them off, and the contexts of plain uploads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "common/crypto.h"
#include "support/api.h"

using namespace velmo::test;
using nlohmann::json;

namespace {

// Drives uploads in parts over HTTP against a running server and checks statuses, error codes and
// the joined bytes. The path is init, parts, complete, then a fetch of the URL from the last
// answer to compare it with what was sent. `Uploader` carries that path, and its `start` leaves a
// session open with chosen parts, ready to be finished, damaged or aborted. Several tests reach
// past HTTP to the session's file, `uploads/<session>.upload`, so they depend on that name and on
// part n lying at (n - 1) * chunkSize. The expiry and restart tests run servers in turn over one
// data directory, each stopped before the next starts.
constexpr std::int64_t kMiB = std::int64_t{1024} * 1024;
// 262144 bytes, the chunk size `start` asks for. The lost-file test spells this number out in its
// expected JSON, so the two must change together.
constexpr std::int64_t kMinPart = kMiB / 4;

// Content whose every 4-byte word differs, so a part in the wrong place shows.
std::string pattern(std::size_t size, std::uint32_t seed = 0) {
    // Each word is a little-endian counter, i / 4 + seed. With seed 0 the bytes run 00 00 00 00,
    // 01 00 00 00 and so on; with seed 7 the first word is 07 00 00 00.
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>(((i / 4 + seed) >> (8 * (i % 4))) & 0xff);
    return data;
}

// Holds the client by reference, so the client must outlive it. The token goes out with each call,
// which lets two users share one connection and differ by token alone.
struct Uploader {
    HttpClient& client;
    std::string token;

    HttpResult init(const json& body) {
        return client.send_json("POST", "/api/v1/upload/resumable/init", body, token);
    }
    HttpResult state(const std::string& id) { return client.get("/api/v1/upload/resumable/" + id, token); }
    // The part number is text, not an int, so that a test can also send one that is no number,
    // such as "x". Parts count from 1.
    HttpResult part(const std::string& id, const std::string& n, const std::string& data) {
        return client.request(
            "PUT", "/api/v1/upload/resumable/" + id + "/parts/" + n, data,
            {{"Authorization", "Bearer " + token}, {"Content-Type", "application/octet-stream"}});
    }
    HttpResult complete(const std::string& id) {
        return client.send_json("POST", "/api/v1/upload/resumable/" + id + "/complete", json::object(),
                                token);
    }
    HttpResult remove(const std::string& id) {
        return client.request("DELETE", "/api/v1/upload/resumable/" + id, "",
                              {{"Authorization", "Bearer " + token}});
    }
    // Starts a session for `data` in parts of the smallest size and sends the parts given (all by default).
    std::string start(const std::string& data, std::vector<int> send = {}) {
        const auto res = init({{"filename", "запись.mp4"},
                               {"context", "chat"},
                               {"contentType", "video/mp4"},
                               {"size", data.size()},
                               {"chunkSize", kMinPart}});
        // A failed setup throws instead of using a gtest assertion: a fatal assertion needs a void
        // function, and this one returns the id.
        if (res.status != 201) throw std::runtime_error("init failed: " + res.body);
        std::string id = res.json()["sessionId"];
        // Rounds up, so a short tail gets a part of its own: 262154 bytes give (262154 + 262143) /
        // 262144 = 2 parts, the second of 10 bytes.
        const auto count = static_cast<int>((data.size() + kMinPart - 1) / kMinPart);
        // An empty list means every part, so this helper can't open a session with no parts for
        // non-empty data; call `init` for that.
        if (send.empty()) {
            for (int n = 1; n <= count; ++n) send.push_back(n);
        }
        for (int n : send) {
            // Part n starts at (n - 1) * kMinPart, and substr shortens the last one to what is
            // left. A number more than one past the last part would start beyond the data and make
            // substr throw.
            const auto r = part(id, std::to_string(n), data.substr((n - 1) * kMinPart, kMinPart));
            if (r.status != 200) throw std::runtime_error("part failed: " + r.body);
        }
        return id;
    }
};

}  // namespace

// Members are initialised in the order they are declared, and `up` copies the token out of `me`,
// so `me` has to stay first.
struct ResumableTest : ApiTest {
    SignIn me = sign_in(client, "mechanic2@demo.velmo.test");
    Uploader up{client, me.access};
};

TEST_F(ResumableTest, PartsInAnyOrderMakeTheFileWithItsNameTypeAndSize) {
    const std::string data = pattern(3 * kMiB + 12345);
    const auto init = up.init({{"filename", "запись.mp4"},
                               {"context", "chat"},
                               {"contentType", "video/mp4"},
                               {"size", data.size()},
                               {"chunkSize", 8 * kMiB}});
    ASSERT_EQ(init.status, 201) << init.body;
    const std::string id = init.json()["sessionId"];
    EXPECT_EQ(init.json()["chunkSize"], 8 * kMiB);
    EXPECT_EQ(init.json()["uploadedParts"], json::array());

    // Parts of 1 MiB: the server's answer wins over the requested size when asked for it.
    const auto small = up.init({{"size", data.size()}, {"chunkSize", kMiB}});
    ASSERT_EQ(small.status, 201);
    const std::string sid = small.json()["sessionId"];
    // 3 * 1048576 + 12345 bytes in parts of 1048576 make three full parts and a fourth of 12345
    // bytes.
    EXPECT_EQ(small.json()["partCount"], 4);
    // The short last part goes first and part 3 is held back, so the state below must list the
    // parts by number, not by arrival, and show the gap.
    for (int n : {4, 2, 1}) {
        const auto res = up.part(sid, std::to_string(n), data.substr((n - 1) * kMiB, kMiB));
        ASSERT_EQ(res.status, 200) << res.body;
    }
    const auto state = up.state(sid);
    EXPECT_EQ(state.json()["status"], "uploading");
    EXPECT_EQ(state.json()["parts"],
              json::parse(R"([{"partNumber":1,"size":1048576},{"partNumber":2,"size":1048576},
                                                     {"partNumber":4,"size":12345}])"));
    ASSERT_EQ(up.part(sid, "3", data.substr(2 * kMiB, kMiB)).status, 200);
    // A part sent again (its answer was lost) replaces the first copy.
    ASSERT_EQ(up.part(sid, "3", data.substr(2 * kMiB, kMiB)).status, 200);

    const auto done = up.complete(sid);
    ASSERT_EQ(done.status, 200) << done.body;
    const std::string key = done.json()["key"];
    EXPECT_EQ(done.json()["url"], "/api/v1/files/" + key);
    EXPECT_EQ(done.json()["size"], data.size());
    const auto file = client.get("/api/v1/files/" + key, me.access);
    EXPECT_EQ(file.status, 200);
    EXPECT_TRUE(file.body == data) << "the joined file differs";
    // This session was started without a contentType, so the file falls back to the general binary
    // type; the named session further down gets its own type back.
    EXPECT_EQ(file.header("content-type"), "application/octet-stream");
    const auto tail = client.request("GET", "/api/v1/files/" + key, "",
                                     {{"Authorization", "Bearer " + me.access}, {"Range", "bytes=-5"}});
    EXPECT_EQ(tail.status, 206);
    // A suffix range asks for the last five bytes, which lie in the short fourth part, so a
    // misplaced tail would show here too.
    EXPECT_EQ(tail.body, data.substr(data.size() - 5));

    // The completion is remembered: a repeat and the state give the same file; no more parts are taken.
    EXPECT_EQ(up.complete(sid).json()["key"], key);
    EXPECT_EQ(up.state(sid).json()["status"], "completed");
    EXPECT_EQ(up.state(sid).json()["key"], key);
    EXPECT_EQ(up.part(sid, "1", data.substr(0, kMiB)).status, 409);

    // The named session keeps the type and name it was started with.
    const std::string named = up.start(data);
    const auto joined = up.complete(named);
    ASSERT_EQ(joined.status, 200) << joined.body;
    EXPECT_EQ(joined.json()["name"], "запись.mp4");
    const auto video = client.get(joined.json()["url"], me.access);
    EXPECT_EQ(video.header("content-type"), "video/mp4");
    EXPECT_TRUE(video.body == data);
    // The first session never got a part; removing it must work all the same.
    EXPECT_EQ(up.remove(id).status, 204);
}

TEST_F(ResumableTest, BadPartsAndBadSessionsAreRefused) {
    const std::string data = pattern(kMinPart + 10);
    // The data is one full part and a tail of 10 bytes, so the valid numbers are 1 and 2. Part 1
    // is already held when the bad ones arrive.
    const std::string id = up.start(data, {1});
    struct Case {
        const char* n;
        std::size_t size;
        int status;
        const char* code;
    };
    // 0 and 3 lie just outside the range 1 to 2, and x is no number. Part 2 must be exactly the 10
    // bytes left, so 11 are refused; part 1 must be a full 262144, so 10 are refused even though a
    // good copy is already there.
    for (const auto& c : std::vector<Case>{{"0", 10, 400, "files/invalid_part"},
                                           {"3", 10, 400, "files/invalid_part"},
                                           {"x", 10, 400, "files/invalid_part"},
                                           {"2", 11, 400, "files/part_size_mismatch"},
                                           {"1", 10, 400, "files/part_size_mismatch"}}) {
        const auto res = up.part(id, c.n, std::string(c.size, 'x'));
        EXPECT_EQ(res.status, c.status) << c.n;
        EXPECT_EQ(res.json()["code"], c.code) << c.n;
    }
    EXPECT_EQ(up.part("no-such-session", "1", "x").status, 404);
    EXPECT_EQ(up.init({{"size", -1}}).status, 400);
    EXPECT_EQ(up.init({{"context", "../etc"}, {"size", 1}}).status, 400);
    // Just the declared size is sent here, no content, so an upload that is too large is turned
    // down before any part travels.
    const auto big = up.init({{"size", 65 * kMiB}});
    EXPECT_EQ(big.status, 413);
    EXPECT_EQ(big.json()["code"], "files/too_large");

    // Sessions belong to the user who started them.
    auto other_client = HttpClient(server.port());
    // One user shares the owner's company and the other belongs to another company. Both get the
    // same 404 as for an unknown id, so the answer doesn't tell them that the session exists.
    Uploader other{other_client, sign_in(other_client, "mechanic1@demo.velmo.test").access};
    Uploader stranger{other_client, sign_in(other_client, "admin@podem.velmo.test").access};
    for (auto* u : {&other, &stranger}) {
        EXPECT_EQ(u->state(id).status, 404);
        // These are the right 10 bytes for part 2, so neither number nor size can be the reason
        // for the refusal.
        EXPECT_EQ(u->part(id, "2", data.substr(kMinPart)).status, 404);
        EXPECT_EQ(u->complete(id).status, 404);
        EXPECT_EQ(u->remove(id).status, 404);
    }
    // The owner still finds the session, so the strangers' DELETE calls above changed nothing.
    EXPECT_EQ(up.state(id).status, 200);
    EXPECT_EQ(up.remove(id).status, 204);
    EXPECT_EQ(up.state(id).status, 404);
}

TEST_F(ResumableTest, CompletionNamesMissingPartsAndSaysWhenTheSessionIsBeyondRepair) {
    const std::string data = pattern(3 * kMinPart);
    const std::string id = up.start(data, {1, 3});
    const auto incomplete = up.complete(id);
    ASSERT_EQ(incomplete.status, 400);
    EXPECT_EQ(incomplete.json()["error"], "parts incomplete");
    EXPECT_EQ(incomplete.json()["code"], "files/parts_incomplete");
    // The answer names the gap by part number, and the refused completion leaves the session open:
    // sending part 2 and completing again is enough.
    EXPECT_EQ(incomplete.json()["missing"], json::array({2}));
    ASSERT_EQ(up.part(id, "2", data.substr(kMinPart, kMinPart)).status, 200);
    const auto done = up.complete(id);
    ASSERT_EQ(done.status, 200) << done.body;
    EXPECT_TRUE(client.get(done.json()["url"], me.access).body == data);

    // The file cut short on disk: the parts past its end are reported missing and forgotten.
    const std::string damaged = up.start(data);
    const auto file = server.data_dir() / "uploads" / (damaged + ".upload");
    // Leaves 524287 bytes. Part 1 ends at 262144 and is whole; part 2 needs 524288 and is one byte
    // short, so it counts as missing along with part 3.
    std::filesystem::resize_file(file, 2 * kMinPart - 1);
    EXPECT_EQ(up.complete(damaged).json()["missing"], json::array({2, 3}));
    EXPECT_EQ(up.state(damaged).json()["parts"].size(), 1u);

    // The file lost: the session cannot be repaired.
    std::filesystem::remove(file);
    const auto lost = up.complete(damaged);
    EXPECT_EQ(lost.status, 400);
    // -1 is no part number: it marks a session that sending parts again at this point is not
    // expected to mend. A client has to tell it apart from a list of real gaps.
    EXPECT_EQ(lost.json()["missing"], json::array({-1}));
}

TEST_F(ResumableTest, PartsSentAtOnceAndOverAgainMakeExactlyTheFile) {
    const std::string data = pattern(6 * kMinPart + 123, 7);
    // Follows from the size above: six full parts and a seventh of 123 bytes. Change both
    // together.
    const int count = 7;
    const auto init = up.init({{"size", data.size()}, {"chunkSize", kMinPart}});
    ASSERT_EQ(init.status, 201) << init.body;
    const std::string id = init.json()["sessionId"];
    // A first copy of part 2 with wrong bytes, as a broken client might send: the later copy wins.
    ASSERT_EQ(up.part(id, "2", std::string(kMinPart, 'z')).status, 200);

    // Four senders, each with every part in its own order, so copies of one part meet in flight.
    std::vector<std::thread> senders;
    // One list per sender, made before the threads start and not resized while they run, so each
    // thread writes to its own element and no lock is needed.
    std::vector<std::vector<int>> refused(4);
    for (int s = 0; s < 4; ++s) {
        // `s` is copied because the loop goes on changing it while the threads run; the rest is
        // shared by reference and outlives them, since they are joined below.
        senders.emplace_back([&, s] {
            HttpClient own(server.port());
            Uploader sender{own, up.token};
            for (int i = 0; i < count; ++i) {
                // Even senders count up and odd ones down, each from its own start: sender 0 sends
                // 1 to 7, sender 1 sends 6 5 4 3 2 1 7, sender 2 sends 3 4 5 6 7 1 2 and sender 3
                // sends 4 3 2 1 7 6 5.
                const int n = s % 2 == 0 ? (i + s) % count + 1 : count - (i + s) % count;
                const auto res =
                    sender.part(id, std::to_string(n), data.substr((n - 1) * kMinPart, kMinPart));
                if (res.status != 200) refused[s].push_back(res.status);
            }
        });
    }
    for (auto& t : senders) t.join();
    // `r.front()` is evaluated just when the check fails, that is when the list has an entry, so
    // it isn't called on an empty list.
    for (const auto& r : refused) EXPECT_TRUE(r.empty()) << "a part was refused: " << r.front();

    const auto done = up.complete(id);
    ASSERT_EQ(done.status, 200) << done.body;
    EXPECT_TRUE(client.get(done.json()["url"], me.access).body == data) << "the file differs";
    // The session's file became the stored one: nothing is left behind.
    EXPECT_FALSE(std::filesystem::exists(server.data_dir() / "uploads" / (id + ".upload")));
}

TEST_F(ResumableTest, AnAbortedSessionLeavesNoFileAndALostFileTakesItsPartsWithIt) {
    const std::string data = pattern(3 * kMinPart, 5);
    const std::string aborted = up.start(data, {1});
    const auto aborted_file = server.data_dir() / "uploads" / (aborted + ".upload");
    // Without this the check for a missing file after the abort would also pass if the path were
    // wrong.
    ASSERT_TRUE(std::filesystem::exists(aborted_file));
    EXPECT_EQ(up.remove(aborted).status, 204);
    EXPECT_FALSE(std::filesystem::exists(aborted_file));
    EXPECT_EQ(up.part(aborted, "2", data.substr(kMinPart, kMinPart)).status, 404);
    // The refused part must not bring the file back, or an aborted session would leave one behind
    // after all.
    EXPECT_FALSE(std::filesystem::exists(aborted_file));

    // The file lost between parts: the next part starts a new one, and the parts held in the old one
    // no longer count, so they are asked for again rather than joined as zeros.
    const std::string id = up.start(data, {1, 2});
    std::filesystem::remove(server.data_dir() / "uploads" / (id + ".upload"));
    // Part 3 lies at the end, so once it is written the new file reaches full length with a gap in
    // front. The length can't show that parts 1 and 2 are gone; the session's list of parts has
    // to.
    ASSERT_EQ(up.part(id, "3", data.substr(2 * kMinPart)).status, 200);
    EXPECT_EQ(up.state(id).json()["parts"], json::parse(R"([{"partNumber":3,"size":262144}])"));
    const auto incomplete = up.complete(id);
    EXPECT_EQ(incomplete.status, 400);
    EXPECT_EQ(incomplete.json()["missing"], json::array({1, 2}));
    for (int n : {1, 2})
        ASSERT_EQ(up.part(id, std::to_string(n), data.substr((n - 1) * kMinPart, kMinPart)).status, 200);
    const auto done = up.complete(id);
    ASSERT_EQ(done.status, 200) << done.body;
    EXPECT_TRUE(client.get(done.json()["url"], me.access).body == data);
}

TEST_F(ResumableTest, ContentTheCompanyHoldsIsStoredInstantlyUnderANewKey) {
    const std::string data = pattern(kMinPart * 2 + 7, 99);
    // `start` declares no sha256, so the instant upload below has to be matched against content
    // whose hash the client never gave.
    const auto first = up.complete(up.start(data));
    ASSERT_EQ(first.status, 200);

    // The hash is reckoned in the test's own process, not in the server, so the crypto setup is
    // called here first.
    velmo::init_crypto();
    const std::string sha = velmo::sha256_hex(data);
    const auto instant = up.init(
        {{"filename", "копия.mp4"}, {"contentType", "video/mp4"}, {"size", data.size()}, {"sha256", sha}});
    // 200 means the file is already stored and the answer carries its key; 201 would mean a
    // session that still waits for parts.
    ASSERT_EQ(instant.status, 200) << instant.body;
    EXPECT_EQ(instant.json()["instant"], true);
    EXPECT_NE(instant.json()["key"], first.json()["key"]);
    EXPECT_EQ(instant.json()["name"], "копия.mp4");
    const auto copy = client.get(instant.json()["url"], me.access);
    EXPECT_TRUE(copy.body == data);
    EXPECT_EQ(copy.header("content-type"), "video/mp4");

    // Another size, another company or an unknown hash start an ordinary session.
    EXPECT_EQ(up.init({{"size", data.size() + 1}, {"sha256", sha}}).status, 201);
    auto other_client = HttpClient(server.port());
    Uploader stranger{other_client, sign_in(other_client, "admin@podem.velmo.test").access};
    EXPECT_EQ(stranger.init({{"size", data.size()}, {"sha256", sha}}).status, 201);
    // 64 letters a are a well-formed hash that matches nothing held, so an ordinary session
    // starts. The three characters on the next line are no hash at all and get 400.
    EXPECT_EQ(up.init({{"size", data.size()}, {"sha256", std::string(64, 'a')}}).status, 201);
    EXPECT_EQ(up.init({{"size", data.size()}, {"sha256", "abc"}}).status, 400);
}

TEST_F(ResumableTest, PlainUploadsTakeEveryKnownContextUnderEitherName) {
    for (const char* context : {"ticket", "chat", "documents", "maintenance", "object", "profile"}) {
        for (const char* field : {"context", "type"}) {
            // The line break before each --b belongs to the boundary, so the file's content is the
            // single byte x. The empty line after the headers is needed too: without it the value
            // would be read as part of them.
            const std::string body = std::string("--b\r\nContent-Disposition: form-data; name=\"") + field +
                                     "\"\r\n\r\n" + context +
                                     "\r\n--b\r\nContent-Disposition: form-data; name=\"file\"; "
                                     "filename=\"a.txt\"\r\nContent-Type: text/plain\r\n\r\nx\r\n--b--\r\n";
            const auto res = client.request("POST", "/api/v1/upload", body,
                                            {{"Authorization", "Bearer " + me.access},
                                             {"Content-Type", "multipart/form-data; boundary=b"}});
            EXPECT_EQ(res.status, 201) << context << " " << field << ": " << res.body;
        }
    }
}

TEST(ResumableOff, EveryCallAnswers501) {
    ServerProcess server({"--no-resumable-uploads"});
    HttpClient client(server.port());
    Uploader up{client, sign_in(client, "mechanic2@demo.velmo.test").access};
    // The session x doesn't exist, yet the answer is 501 and not 404: the switch is checked before
    // the session is looked up.
    for (const auto& res :
         {up.init({{"size", 10}}), up.state("x"), up.part("x", "1", "x"), up.complete("x"), up.remove("x")}) {
        EXPECT_EQ(res.status, 501);
        EXPECT_EQ(res.json()["code"], "files/resumable_disabled");
    }
}

TEST(ResumableExpiry, AnAbandonedSessionExpiresAndAStoppedServerResumesALiveOne) {
    // Declared ahead of the servers, so the directory outlives all three of them and is removed
    // last.
    TempDir data;
    std::string live;
    const std::string content = pattern(2 * kMinPart);
    {
        ServerProcess server({"--upload-session-ttl", "2"}, data.path());
        HttpClient client(server.port());
        Uploader up{client, sign_in(client, "mechanic2@demo.velmo.test").access};
        const std::string abandoned = up.start(content, {1});
        ASSERT_TRUE(std::filesystem::exists(data.path() / "uploads" / (abandoned + ".upload")));
        // 300 ms more than the lifetime of 2 seconds given above; change the two together.
        std::this_thread::sleep_for(std::chrono::milliseconds(2300));
        for (const auto& res : {up.state(abandoned), up.part(abandoned, "2", content.substr(kMinPart)),
                                up.complete(abandoned)}) {
            // An expired session answers 410, unlike an unknown or removed one with 404, so a
            // client can tell that it has to start over.
            EXPECT_EQ(res.status, 410);
            EXPECT_EQ(res.json()["code"], "files/upload_expired");
        }
        EXPECT_FALSE(std::filesystem::exists(data.path() / "uploads" / (abandoned + ".upload")));
        server.stop();
    }
    {
        // The live session gets the default lifetime, so a slow restart can't expire it.
        ServerProcess server({}, data.path());
        HttpClient client(server.port());
        Uploader up{client, sign_in(client, "mechanic2@demo.velmo.test").access};
        live = up.start(content, {1});
        server.stop();
    }
    ServerProcess server({}, data.path());
    HttpClient client(server.port());
    // This is a fresh sign-in on a new server. The session is still found because it belongs to
    // the user, not to the token or connection that began it.
    Uploader up{client, sign_in(client, "mechanic2@demo.velmo.test").access};
    EXPECT_EQ(up.state(live).json()["parts"].size(), 1u);
    ASSERT_EQ(up.part(live, "2", content.substr(kMinPart)).status, 200);
    const auto done = up.complete(live);
    ASSERT_EQ(done.status, 200) << done.body;
    EXPECT_TRUE(client.get(done.json()["url"], up.token).body == content);
}

TEST(ResumableRestart, PartsThatDidNotReachTheDiskBeforeARestartAreAskedForAgain) {
    TempDir data;
    const std::string content = pattern(3 * kMinPart, 11);
    std::string id;
    {
        ServerProcess server({}, data.path());
        HttpClient client(server.port());
        Uploader up{client, sign_in(client, "mechanic2@demo.velmo.test").access};
        id = up.start(content, {1, 2});
        server.stop();
    }
    // What a crash of the machine leaves of a part that was acknowledged but never synced.
    {
        // Opening with `in` as well as `out` keeps the content; `out` alone would empty the file.
        // The block closes the stream, and so flushes it, before the next server reads the file.
        std::fstream file(data.path() / "uploads" / (id + ".upload"),
                          std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(file.is_open());
        // Offset 262244 is inside part 2. The word there is 262244 / 4 + 11 = 65572, stored as 24
        // 00 01 00, so the zeros do change it. The file's length stays the same, so the damage can
        // be found by content alone.
        file.seekp(kMinPart + 100);
        file.write("\0\0\0\0", 4);
    }
    ServerProcess server({}, data.path());
    HttpClient client(server.port());
    Uploader up{client, sign_in(client, "mechanic2@demo.velmo.test").access};
    ASSERT_EQ(up.part(id, "3", content.substr(2 * kMinPart)).status, 200);
    const auto incomplete = up.complete(id);
    ASSERT_EQ(incomplete.status, 400) << incomplete.body;
    // Parts 1 and 3 still count, so the damage costs one part and not the whole upload.
    EXPECT_EQ(incomplete.json()["missing"], json::array({2}));
    ASSERT_EQ(up.part(id, "2", content.substr(kMinPart, kMinPart)).status, 200);
    const auto done = up.complete(id);
    ASSERT_EQ(done.status, 200) << done.body;
    EXPECT_TRUE(client.get(done.json()["url"], up.token).body == content);
}
