// Stored files are sent from disk as the socket takes them: HEAD and Range on a file of many blocks, and
// a large download that never sits whole in the server's memory.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "support/api.h"

using namespace velmo::test;
using nlohmann::json;

namespace {

// Stores files through uploads in parts, then reads them back to check that streamed answers carry
// the right bytes and headers and don't fill the server's memory. `pattern` makes content that
// betrays a misplaced block, `store_in_parts` turns it into a URL, and the tests fetch that URL
// whole, by range or by HEAD. The memory test compares the server process's peak before and after
// the downloads, so it needs Linux's /proc and a server on the same machine.
constexpr std::size_t kMiB = std::size_t{1024} * 1024;

// Content whose every 4-byte word differs, so a block sent from the wrong place shows.
std::string pattern(std::size_t size) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>(((i / 4) >> (8 * (i % 4))) & 0xff);
    return data;
}

// Peak resident memory of a process in KiB (VmHWM).
long peak_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // The line looks like "VmHWM:   51200 kB": the first six characters are the label, and
        // stol skips the blanks and stops at the unit. The value is a high-water mark, so it still
        // shows a peak that has passed.
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    throw std::runtime_error("no VmHWM in /proc status");
}

// Stores `data` through an upload in parts (no request holds it whole) and returns its URL.
std::string store_in_parts(HttpClient& client, const std::string& token, const std::string& data) {
    // The loop below cuts by this size without reading chunkSize from the answer, so it relies on
    // the server taking the size as asked. 64 MiB make eight parts; 3 MiB and 333 bytes fit in
    // one.
    const std::size_t part = 8 * kMiB;
    const auto init = client.send_json("POST", "/api/v1/upload/resumable/init",
                                       {{"filename", "запись.mp4"},
                                        {"contentType", "video/mp4"},
                                        {"size", data.size()},
                                        {"chunkSize", part}},
                                       token);
    if (init.status != 201) throw std::runtime_error("init failed: " + init.body);
    const std::string id = init.json()["sessionId"];
    const Headers headers{{"Authorization", "Bearer " + token}, {"Content-Type", "application/octet-stream"}};
    for (std::size_t n = 0; n * part < data.size(); ++n) {
        const auto res =
            client.request("PUT", "/api/v1/upload/resumable/" + id + "/parts/" + std::to_string(n + 1),
                           data.substr(n * part, part), headers);
        if (res.status != 200) throw std::runtime_error("part failed: " + res.body);
    }
    const auto done =
        client.send_json("POST", "/api/v1/upload/resumable/" + id + "/complete", json::object(), token);
    if (done.status != 200 && done.status != 201) throw std::runtime_error("complete failed: " + done.body);
    return done.json()["url"];
}

}  // namespace

// `auth` is built from `me.access`, so `me` must stay declared before it.
struct FilesStreamingTest : ApiTest {
    SignIn me = sign_in(client, "mechanic2@demo.velmo.test");
    Headers auth{{"Authorization", "Bearer " + me.access}};
};

TEST_F(FilesStreamingTest, HeadAndRangesOfAFileOfManyBlocksAnswerTheRightBytes) {
    const std::string data = pattern(3 * kMiB + 333);
    const auto url = store_in_parts(client, me.access, data);
    const auto size = std::to_string(data.size());
    const auto with_range = [&](const std::string& range) {
        Headers h = auth;
        h.emplace_back("Range", range);
        return h;
    };

    const auto head = client.request("HEAD", url, "", auth);
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.header("content-length"), size);
    EXPECT_EQ(head.header("accept-ranges"), "bytes");
    EXPECT_TRUE(head.body.empty());
    const auto head_part = client.request("HEAD", url, "", with_range("bytes=-10"));
    EXPECT_EQ(head_part.status, 206);
    EXPECT_EQ(head_part.header("content-length"), "10");
    // For 3146061 bytes this is "bytes 3146051-3146060/3146061": both ends are counted in, so the
    // last position is the size less one.
    EXPECT_EQ(head_part.header("content-range"), "bytes " + std::to_string(data.size() - 10) + "-" +
                                                     std::to_string(data.size() - 1) + "/" + size);
    EXPECT_TRUE(head_part.body.empty());
    // Starts at position 3146061, one past the last byte, the smallest start that can't be met.
    const auto head_outside = client.request("HEAD", url, "", with_range("bytes=" + size + "-"));
    EXPECT_EQ(head_outside.status, 416);
    EXPECT_EQ(head_outside.header("content-range"), "bytes */" + size);

    struct Case {
        std::string range;
        std::size_t first, count;
    };
    // Range ends are inclusive, so 262140-262150 is 11 bytes, four before the edge at 262144 and
    // seven after. The suffix range begins at 3146061 - 700000 = 2446061, and the open one covers
    // the last 1061 bytes.
    for (const auto& c : std::vector<Case>{
             {"bytes=262140-262150", 262140, 11},  // across the edge of a read block
             {"bytes=1000000-2999999", 1000000, 2000000},
             {"bytes=-700000", data.size() - 700000, 700000},
             {"bytes=3145000-", 3145000, data.size() - 3145000},
         }) {
        const auto got = client.request("GET", url, "", with_range(c.range));
        EXPECT_EQ(got.status, 206) << c.range;
        EXPECT_EQ(got.header("content-length"), std::to_string(c.count)) << c.range;
        EXPECT_TRUE(got.body == data.substr(c.first, c.count)) << c.range;
    }
    const auto whole = client.get(url, me.access);
    EXPECT_EQ(whole.status, 200);
    EXPECT_TRUE(whole.body == data);
    // The connection stays usable after streamed answers.
    EXPECT_EQ(client.get("/healthz").status, 200);
    // Sign-in, upload and every answer above went over one connection. A body sent after a HEAD,
    // or a wrong length, would leave the next answer out of step.
    EXPECT_EQ(client.connections_opened(), 1);
}

TEST_F(FilesStreamingTest, ALargeDownloadIsNeverHeldWholeInMemory) {
    const std::string data = pattern(64 * kMiB);
    const auto url = store_in_parts(client, me.access, data);
    // Taken after the upload, so memory the server needed for storing the file isn't counted as
    // growth.
    const long before = peak_kib(server.pid());

    // Two at once: read whole, they would raise the peak by twice the file.
    std::vector<HttpResult> got(2);
    std::vector<std::thread> downloads;
    for (auto& result : got) {
        // `result` refers to an element of `got`, which isn't resized, so the capture stays valid
        // after the loop moves on. Each thread has its own client, so the downloads can overlap.
        downloads.emplace_back([&, port = server.port()] { result = HttpClient(port).get(url, me.access); });
    }
    for (auto& t : downloads) t.join();
    for (const auto& result : got) {
        EXPECT_EQ(result.status, 200);
        EXPECT_TRUE(result.body == data);
    }
    const long grown = peak_kib(server.pid()) - before;
    // The limit is 16384 KiB. One copy of the file held whole is 65536 KiB and two are 131072. The
    // bodies collected in `got` don't count, as they sit in the test's process.
    EXPECT_LT(grown, 16 * 1024) << "peak memory grew by " << grown << " KiB for a 64 MiB file";
}
