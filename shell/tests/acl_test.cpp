/*
 * Checks the access decision for bridge commands, which depends on the command, the window label
 * and the page's origin. The first test runs the real build configuration through a table of
 * cases; the others use a hand-made list, the origin computation and the two error texts. An
 * origin that cannot be established is represented as an empty string, and the table shows that
 * such a caller is refused.
 */
#include "core/bridge/acl.h"

#include <gtest/gtest.h>

#include "core/config/app_config.h"
#include "core/config/build_settings.h"

namespace velmo {
namespace {

TEST(AccessControl, TheShippedGrantAsATable) {
    const AccessControlList acl = makeAppConfig(buildSettings()).acl;
    // With no denials in the list, each refusal in the table comes from a missing grant, not from
    // a denial overriding one.
    ASSERT_TRUE(acl.denials.empty());
    struct Case {
        const char* command;
        const char* label;
        const char* origin;
        bool allowed;
    };
    // Labels match whole and case-sensitively: "document-7" is granted, while "Main", "mainx" and
    // "document" without a number are not. Commands are granted one by one, so process|restart
    // passes where process|exit fails for the same window.
    for (auto [command, label, origin, allowed] : std::initializer_list<Case>{
             {"updater|check", "main", "app://localhost", true},
             {"updater|check", "document-7", "app://localhost", true},
             {"updater|download_and_install", "document-1", "app://localhost", true},
             {"updater|check", "main", "https://evil.example", false},
             {"updater|check", "document-7", "https://velmo.ru", false},
             {"updater|check", "main", "", false},
             {"updater|check", "settings", "app://localhost", false},
             {"updater|check", "Main", "app://localhost", false},
             {"updater|check", "mainx", "app://localhost", false},
             {"updater|check", "document", "app://localhost", false},
             {"app|version", "main", "app://localhost", true},
             {"resources|close", "document-2", "app://localhost", true},
             {"notification|notify", "main", "app://localhost", true},
             {"notification|request_permission", "document-3", "app://localhost", true},
             {"process|restart", "main", "app://localhost", true},
             {"process|exit", "main", "app://localhost", false},
             {"process|exit", "document-1", "app://localhost", false},
             {"updater|nonexistent", "main", "app://localhost", false},
             // The shell's own command has no family: the list never names it.
             {"print_current", "main", "app://localhost", false},
         }) {
        // All rows share this one assertion, so the streamed values are what identifies the
        // failing row.
        EXPECT_EQ(commandAllowed(acl, command, label, origin), allowed)
            << command << " " << label << " " << origin;
    }
}

TEST(AccessControl, DenialsWinOverGrants) {
    AccessControlList acl;
    acl.grants.push_back({{"main", "document-*"}, true, {"updater|check"}});
    // Both windows match the grant, but only document-1 also matches this pattern, so the two
    // results differ by the denial alone.
    acl.denials.push_back({{"document-*"}, true, {"updater|check"}});
    EXPECT_TRUE(commandAllowed(acl, "updater|check", "main", "app://localhost"));
    EXPECT_FALSE(commandAllowed(acl, "updater|check", "document-1", "app://localhost"));
}

TEST(AccessControl, OriginIsTheViewsOnlyWhenTheFrameAgrees) {
    EXPECT_EQ(effectiveOrigin("app://localhost", "app://localhost"), "app://localhost");
    // A subframe of another site inside an app page, or a page that is being replaced.
    EXPECT_EQ(effectiveOrigin("app://localhost", "https://evil.example"), "");
    // Agreement is needed in both directions: an app frame inside a foreign view gets no origin
    // either.
    EXPECT_EQ(effectiveOrigin("https://evil.example", "app://localhost"), "");
    // Two empty origins are equal, yet the result stays empty and gains no rights.
    EXPECT_EQ(effectiveOrigin("", ""), "");
}

TEST(AccessControl, ErrorTexts) {
    EXPECT_EQ(notAllowedText("process|exit"), "Command process|exit not allowed by ACL");
    EXPECT_EQ(notFoundText("foo|bar"), "Command foo|bar not found");
}

}  // namespace
}  // namespace velmo
