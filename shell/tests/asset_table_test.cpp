/*
 * Checks the way from a request path to file bytes: the perfect hash gives a key its slot, the
 * asset table finds the entry, brotli unpacks it, and answerAppRequest turns the result into a
 * status and body. The hash tests work on bare keys, the others on a table built by FixtureTable.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "asset_fixture.h"
#include "core/assets/app_response.h"

using velmo::testing::FixtureTable;

TEST(PerfectHash, FindsEveryKeyOnceAndNoOtherKey) {
    std::mt19937 rng(7);
    std::set<std::string> keys;
    // Counts the set, not the rounds, because a repeated random key adds nothing and the hash
    // refuses duplicates.
    while (keys.size() < 1500) {
        std::string key = "/";
        for (int n = 3 + static_cast<int>(rng() % 30); n > 0; --n)
            key += "abcdefghijklmnopqrstuvwxyz/._-"[rng() % 30];
        keys.insert(key);
    }
    std::vector<std::string_view> views(keys.begin(), keys.end());
    auto hash = velmo::buildPerfectHash(views);
    ASSERT_TRUE(hash);
    std::set<uint32_t> slots;
    for (size_t i = 0; i < views.size(); ++i) {
        // The lookup needs the seed and displacements that the build settled on; another seed
        // would give other hashes.
        auto slot = velmo::perfectHashSlot(velmo::perfectHashHashes(views[i], hash->seed),
                                           hash->displacements, static_cast<uint32_t>(views.size()));
        EXPECT_EQ(slot, hash->slotOf[i]);
        slots.insert(slot);
    }
    // As many different slots as keys means that no two keys share one.
    EXPECT_EQ(slots.size(), keys.size());
}

// Equal keys hash alike under any seed, so no seed could give them separate slots.
TEST(PerfectHash, RefusesDuplicatesAndEmptySets) {
    std::vector<std::string_view> dup = {"/a", "/b", "/a"};
    EXPECT_FALSE(velmo::buildPerfectHash(dup));
    EXPECT_FALSE(velmo::buildPerfectHash({}));
}

TEST(AssetTable, LooksUpExactKeysAndDecompresses) {
    std::string big(300000, 'x');
    for (size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('a' + i % 26);
    FixtureTable fixture({{"/index.html", "<!doctype html>root"}, {"/big.js", big}, {"/Case.txt", "c"}});
    const auto& table = fixture.table();
    EXPECT_EQ(table.find("/case.txt"), nullptr);  // keys are case-sensitive
    // A stored key without its last letter: a match on a part of the key is not enough.
    EXPECT_EQ(table.find("/big.j"), nullptr);
    EXPECT_EQ(table.find(""), nullptr);
    const auto* entry = table.find("/big.js");
    ASSERT_NE(entry, nullptr);
    std::string out, error;
    ASSERT_TRUE(velmo::brotliDecompress(entry->compressed(), entry->size, out, error)) << error;
    EXPECT_EQ(out, big);
    // A wrong size hint only costs allocations, never bytes.
    ASSERT_TRUE(velmo::brotliDecompress(entry->compressed(), 1, out, error)) << error;
    EXPECT_EQ(out, big);
}

TEST(AppResponse, DamagedStreamAnswers500WithTheReason) {
    FixtureTable fixture(
        {{"/index.html", "<!doctype html>root"}, {"/app.js", std::string(5000, 'q') + "tail"}});
    fixture.corrupt("/app.js");
    auto answer = velmo::answerAppRequest(fixture.table(), "app://localhost/app.js");
    EXPECT_EQ(answer.status, 500);
    EXPECT_EQ(answer.contentType, "text/plain");
    EXPECT_NE(answer.body.find("/app.js"), std::string::npos);
}

TEST(AppResponse, TableWithoutRootPageNamesTheMissingPath) {
    FixtureTable fixture(std::map<std::string, std::string>{{"/a.js", "x"}});
    auto answer = velmo::answerAppRequest(fixture.table(), "app://localhost/nothing/here");
    EXPECT_EQ(answer.status, 500);
    // The table has no /index.html to fall back on. The text gives the path without its leading
    // slash.
    EXPECT_EQ(answer.body, "asset not found: nothing/here");
}
