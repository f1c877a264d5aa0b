/*
 * Checks how a proposed download name becomes a file name: plainDownloadName strips paths and
 * unwanted characters, and freeDownloadName adds a number while the name is taken.
 */
#include "core/policies/download_name.h"

#include <gtest/gtest.h>

#include <set>

TEST(DownloadName, FreeNameCountsBeforeTheFirstDot) {
    std::set<std::string> folder;
    auto taken = [&](const std::string& name) { return folder.contains(name); };
    // Stores each result in the set, so a repeated proposal meets the names given before and moves
    // on to the next number.
    auto save = [&](const std::string& proposed) {
        std::string name = velmo::freeDownloadName(proposed, taken);
        folder.insert(name);
        return name;
    };
    EXPECT_EQ(save("a.pdf"), "a.pdf");
    EXPECT_EQ(save("a.pdf"), "a (1).pdf");
    EXPECT_EQ(save("a.pdf"), "a (2).pdf");
    EXPECT_EQ(save("report.tar.gz"), "report.tar.gz");
    EXPECT_EQ(save("report.tar.gz"), "report (1).tar.gz");
    EXPECT_EQ(save("README"), "README");
    EXPECT_EQ(save("README"), "README (1)");
    EXPECT_EQ(save("Акт №5.xlsx"), "Акт №5.xlsx");
    EXPECT_EQ(save("Акт №5.xlsx"), "Акт №5 (1).xlsx");
}

TEST(DownloadName, ProposedNamesAreReducedToAPlainFileName) {
    struct Case {
        std::string proposed;
        std::string plain;
    };
    // What follows the last slash or backslash is kept, then leading dots and control characters
    // go. If nothing remains, as for "dir/", the name is "download".
    const Case cases[] = {
        {"a.pdf", "a.pdf"},
        {"../../.bashrc", "bashrc"},
        {"..\\..\\evil.exe", "evil.exe"},
        {"/etc/passwd", "passwd"},
        {"dir/", "download"},
        {"..", "download"},
        {"...", "download"},
        {"", "download"},
        {".hidden", "hidden"},
        {std::string("a\nb\r\x01\x7f.txt"), "ab.txt"},
        {"Отчёт за май.pdf", "Отчёт за май.pdf"},
        {"a..b.txt", "a..b.txt"},
    };
    for (const Case& c : cases) EXPECT_EQ(velmo::plainDownloadName(c.proposed), c.plain) << c.proposed;

    std::string longName = std::string(300, 'x') + ".pdf";
    std::string plain = velmo::plainDownloadName(longName);
    // Of 304 bytes 255 stay: 251 letters and the four of ".pdf".
    EXPECT_EQ(plain.size(), 255u);
    EXPECT_TRUE(plain.ends_with(".pdf"));
    std::string cyrillic;
    for (int i = 0; i < 200; ++i) cyrillic += "я";
    plain = velmo::plainDownloadName(cyrillic + ".txt");
    // The letter takes two bytes in UTF-8. Beside ".txt" there is room for 251 bytes, which holds
    // 125 whole letters, so the name may end up below the limit.
    EXPECT_LE(plain.size(), 255u);
    EXPECT_TRUE(plain.ends_with("я.txt"));  // not cut inside a character
}
