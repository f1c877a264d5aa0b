/*
 * Checks that a compressed asset can be read piece by piece while its first bytes are known
 * beforehand, and that damaged data shows up as an error, not as a short file. The tests build a
 * table with FixtureTable, then drive AssetStream themselves or go through openAppRequest and
 * answerAppRequest. A stream is used in a fixed order: start, then head, then read until it gives
 * zero bytes. Where the damage is met decides the outcome: start refuses it before an answer
 * exists, while a later read fails after status 200 was given.
 */
#include <gtest/gtest.h>

#include <random>

#include "asset_fixture.h"
#include "core/assets/app_response.h"
#include "core/assets/asset_stream.h"

using velmo::AssetStream;
using velmo::testing::FixtureTable;

namespace {

// A fixed seed gives the same bytes on each run. Random bytes hardly compress, so the compressed
// form stays about as long as the data and a cut in it loses content.
std::string noise(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string out(size, '\0');
    for (auto& c : out) c = static_cast<char>(rng());
    return out;
}

// Reads the stream to its end in pieces of `chunk` bytes; false on a decoding error.
bool readAll(AssetStream& stream, std::size_t chunk, std::string& out, std::string& error) {
    std::vector<std::uint8_t> buffer(chunk);
    // Zero bytes is the sole sign of the end; a piece shorter than the buffer just leads to
    // another read. Bytes read before an error stay in `out`.
    for (std::size_t got = 0;;) {
        if (!stream.read(buffer, got, error)) return false;
        if (got == 0) return true;
        out.append(reinterpret_cast<const char*>(buffer.data()), got);
    }
}

}  // namespace

TEST(AssetStream, GivesTheFileInAnyReadSizeWithItsHeadFirst) {
    const std::size_t head = AssetStream::kHeadSize;
    // The sizes sit around the head's limit: empty, shorter, exactly the head, one byte more, and
    // far beyond it. The big file joins noise to a long run of one letter, so both poorly and
    // highly compressible data pass through.
    const std::map<std::string, std::string> files = {
        {"/index.html", "<!doctype html>root"},
        {"/empty.txt", ""},
        {"/head.bin", noise(head, 1)},
        {"/head-plus-one.bin", noise(head + 1, 2)},
        {"/big.js", noise(300000, 3) + std::string(200000, 'a')},
    };
    FixtureTable fixture(files);
    for (const auto& [key, data] : files) {
        for (std::size_t chunk : {1u, 7u, 1024u, 8192u}) {
            SCOPED_TRACE(key + " read " + std::to_string(chunk) + " bytes at a time");
            AssetStream stream(*fixture.table().find(key));
            std::string error, out;
            ASSERT_TRUE(stream.start(error)) << error;
            // substr stops at the end of the data, so a file shorter than the head is expected
            // whole, and the empty file gives an empty head.
            EXPECT_EQ(std::string(stream.head().begin(), stream.head().end()), data.substr(0, head));
            // Looking at the head consumes nothing: the reads still begin at byte 0, or `out`
            // would lack the head.
            ASSERT_TRUE(readAll(stream, chunk, out, error)) << error;
            EXPECT_EQ(out, data);
            // The end stays the end.
            std::uint8_t more[16];
            // Starts at 1 so that the 0 expected below must have been written by read.
            std::size_t got = 1;
            EXPECT_TRUE(stream.read(more, got, error));
            EXPECT_EQ(got, 0u);
        }
    }
}

TEST(AssetStream, DamageBehindTheHeadIsReportedByTheRead) {
    FixtureTable fixture({{"/index.html", "<!doctype html>root"}, {"/big.js", noise(200000, 4)}});
    fixture.corrupt("/big.js");
    // The head decodes, so the answer starts as a normal one...
    auto opened = velmo::openAppRequest(fixture.table(), "app://localhost/big.js");
    ASSERT_EQ(opened.status, 200);
    ASSERT_TRUE(opened.stream);
    std::string out, error;
    // ...and the cut shows where the stream runs out, never as a short file that looks whole.
    EXPECT_FALSE(readAll(*opened.stream, 8192, out, error));
    EXPECT_EQ(error, "brotli stream is truncated");
    EXPECT_LT(out.size(), 200000u);
    // Read whole, the same damage answers 500 with the reason.
    auto whole = velmo::answerAppRequest(fixture.table(), "app://localhost/big.js");
    EXPECT_EQ(whole.status, 500);
    EXPECT_EQ(whole.body, "failed to decompress /big.js: brotli stream is truncated");
}

TEST(AssetStream, ASmallFileDamagedAnywhereFailsWhenOpened) {
    const std::string data = noise(5000, 5);
    FixtureTable fixture({{"/index.html", "<!doctype html>root"}, {"/small.js", data}});
    const velmo::AssetEntry& entry = *fixture.table().find("/small.js");
    // The copies let the recorded sizes be changed while the table's own entry stays as it was.
    velmo::AssetEntry cut = entry, recordedLonger = entry, recordedShorter = entry;
    cut.compressedSize /= 2;
    recordedLonger.size = data.size() + 10;
    recordedShorter.size = data.size() - 10;
    const struct {
        const char* name;
        const velmo::AssetEntry& entry;
        std::string error;
    } cases[] = {
        {"cut short", cut, "brotli stream is truncated"},
        {"recorded longer than it is", recordedLonger, "brotli stream gives 5000 bytes, not the file's 5010"},
        {"recorded shorter than it is", recordedShorter, "brotli stream is longer than the file's 4990 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AssetStream stream(c.entry);
        std::string error;
        // No read is needed to find any of these: a file of 5000 bytes is checked to its end by
        // start. With 5010 recorded the stream ends 10 bytes early, with 4990 it still has data
        // left.
        EXPECT_FALSE(stream.start(error));
        EXPECT_EQ(error, c.error);
    }
    // So the answer is a 500 with the reason, not a page that breaks off while it loads.
    fixture.corrupt("/small.js");
    auto opened = velmo::openAppRequest(fixture.table(), "app://localhost/small.js");
    EXPECT_EQ(opened.status, 500);
    EXPECT_FALSE(opened.stream);
    EXPECT_EQ(opened.body, "failed to decompress /small.js: brotli stream is truncated");
}
