/*
 * Checks SemVer against the Semantic Versioning rules: which texts parse, how versions are
 * ordered, and that build metadata counts neither in comparing nor in printing.
 */
#include "core/semver.h"

#include <gtest/gtest.h>

using velmo::SemVer;

TEST(SemVer, ParsesValidAndRejectsInvalid) {
    struct Case {
        const char* text;
        bool valid;
    };
    // Leading zeros are refused both in the three numbers and in numeric pre-release parts, hence
    // 01.0.0 and 1.0.0-01. A "-" or "+" must be followed by something. The parser does not take a
    // leading "v", so a caller has to strip it first.
    for (auto [text, valid] : std::initializer_list<Case>{{"1.0.4", true},
                                                          {"0.0.0", true},
                                                          {"10.20.30", true},
                                                          {"1.0.0-beta.1", true},
                                                          {"1.0.0+build.5", true},
                                                          {"1.0.0-rc.1+b", true},
                                                          {"1.0", false},
                                                          {"1.0.0.0", false},
                                                          {"01.0.0", false},
                                                          {"1.0.0-", false},
                                                          {"1.0.0-01", false},
                                                          {"1.0.0+", false},
                                                          {"v1.0.0", false},
                                                          {"", false},
                                                          {"1..0", false},
                                                          {"1.0.x", false}}) {
        EXPECT_EQ(SemVer::parse(text).has_value(), valid) << text;
    }
}

TEST(SemVer, OrdersByPrecedence) {
    // Each version is lower than the next one.
    const char* ordered[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
                             "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
                             "1.0.0-rc.1",  "1.0.0",         "1.0.4",
                             "1.0.10",      "1.1.0",         "2.0.0"};
    // Twelve versions give eleven neighbouring pairs, so the loop ends one before the last.
    // Compared as text, beta.11 would come before beta.2 and 1.0.10 before 1.0.4.
    for (size_t i = 0; i + 1 < std::size(ordered); ++i) {
        auto a = SemVer::parse(ordered[i]), b = SemVer::parse(ordered[i + 1]);
        ASSERT_TRUE(a && b);
        EXPECT_LT(*a, *b) << ordered[i] << " < " << ordered[i + 1];
    }
    // Equal although the metadata differs. str() drops the metadata too but keeps the pre-release
    // part.
    EXPECT_EQ(*SemVer::parse("1.0.4+a"), *SemVer::parse("1.0.4+b"));
    EXPECT_EQ(SemVer::parse("1.0.4-rc.1+x")->str(), "1.0.4-rc.1");
}
