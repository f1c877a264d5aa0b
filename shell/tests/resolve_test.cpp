#include "core/assets/resolve.h"

#include <gtest/gtest.h>

#include "asset_fixture.h"
#include "core/assets/app_response.h"

using velmo::testing::FixtureTable;

namespace {

// Built on the first call and kept until the program ends, so the entries that the tests hold stay
// valid.
const FixtureTable& exportFixture() {
    // Both /404.html and /404/index.html are present so that the order between them can be tested.
    // /opengraph-image has no extension, and the explicit length 8 cuts the string literal to the
    // PNG signature.
    static const FixtureTable fixture({
        {"/index.html", "<!doctype html><meta charset=\"utf-8\"><title>Velmo</title>"},
        {"/cabinet/index.html", "<!doctype html>cabinet"},
        {"/cabinet/index.txt", "payload"},
        {"/cabinet/tickets/index.html", "<!doctype html>tickets"},
        {"/404.html", "<!doctype html>404 file"},
        {"/404/index.html", "<!doctype html>404 folder"},
        {"/opengraph-image", std::string("\x89PNG\r\n\x1a\n", 8) + "data"},
        {"/.well-known/apple-app-site-association", "{\"applinks\":{}}"},
        {"/assets/app.js", "console.log(1)"},
        {"/файл.txt", "кириллица"},
    });
    return fixture;
}

}  // namespace

TEST(ResolveAsset, Examples) {
    struct Case {
        const char* url;
        const char* key;
        const char* path;  // the path that picks the content type
    };
    // Decoding comes before the lookup: %74 is "t", so cabinet/%74ickets/ ends at
    // /cabinet/tickets/index.html. The path keeps what was asked for even when the root page
    // answers, as legal/privacy shows; only an empty path turns into index.html. In `#x?y` the "?"
    // belongs to the fragment, since the fragment starts first.
    const Case cases[] = {
        {"app://localhost/cabinet/", "/cabinet/index.html", "cabinet"},
        {"app://localhost/cabinet", "/cabinet/index.html", "cabinet"},
        // Only one "/" goes, so "cabinet/" finds nothing and falls through to the root page.
        {"app://localhost/cabinet//", "/index.html", "cabinet/"},
        {"app://localhost/cabinet/%74ickets/", "/cabinet/tickets/index.html", "cabinet/tickets"},
        {"app://localhost/cabinet/tickets?tab=2#top", "/cabinet/tickets/index.html", "cabinet/tickets"},
        {"app://localhost/cabinet/index.txt?x=1", "/cabinet/index.txt", "cabinet/index.txt"},
        {"app://localhost/cabinet/index.txt#x?y", "/cabinet/index.txt", "cabinet/index.txt"},
        {"app://localhost", "/index.html", "index.html"},
        {"app://localhost/", "/index.html", "index.html"},
        {"app://localhost?next=/x", "/index.html", "index.html"},
        {"app://localhost/404", "/404.html", "404"},
        {"app://localhost/404/", "/404.html", "404"},
        {"app://localhost/404/index.html", "/404/index.html", "404/index.html"},
        {"app://localhost/legal/privacy", "/index.html", "legal/privacy"},
        {"app://localhost/opengraph-image", "/opengraph-image", "opengraph-image"},
        {"app://localhost/.well-known/apple-app-site-association", "/.well-known/apple-app-site-association",
         ".well-known/apple-app-site-association"},
        {"app://localhost/%D1%84%D0%B0%D0%B9%D0%BB.txt", "/файл.txt", "файл.txt"},
        // Bytes that are not UTF-8 become U+FFFD and so name no file.
        {"app://localhost/%D1%84%FF.txt", "/index.html", "ф\xEF\xBF\xBD.txt"},
        {"app://localhost/%zz", "/index.html", "%zz"},
        {"app://localhost/Cabinet/", "/index.html", "Cabinet"},
    };
    for (const Case& c : cases) {
        auto resolved = velmo::resolveAsset(exportFixture().table(), c.url);
        // Stops the test on a null entry, which the next line would dereference.
        ASSERT_NE(resolved.entry, nullptr) << c.url;
        EXPECT_EQ(resolved.entry->key, c.key) << c.url;
        EXPECT_EQ(resolved.path(), c.path) << c.url;
    }
}

// Keys longer than the lookup's stack buffer are still found, and a path that only decodes to its
// first "/" loses that one too.
TEST(ResolveAsset, LongAndEscapedPaths) {
    const std::string deep(300, 'd');
    const FixtureTable fixture({
        {"/index.html", "<!doctype html>root"},
        {"/" + deep + "/index.html", "<!doctype html>deep"},
        {"/x.html", "<!doctype html>x"},
    });
    auto found = velmo::resolveAsset(fixture.table(), "app://localhost/" + deep + "/");
    ASSERT_NE(found.entry, nullptr);
    EXPECT_EQ(found.entry->key, "/" + deep + "/index.html");
    EXPECT_EQ(found.path(), deep);

    // One letter more than a folder that exists: the whole 301 characters have to count, not just
    // the 300 that match.
    auto missing = velmo::resolveAsset(fixture.table(), "app://localhost/" + deep + "x");
    ASSERT_NE(missing.entry, nullptr);
    EXPECT_EQ(missing.entry->key, "/index.html");

    // The path decodes to "//x" and loses one slash, which leaves "/x" and the key "//x". If both
    // slashes went, /x.html would answer and this test would fail.
    auto escaped = velmo::resolveAsset(fixture.table(), "app://localhost/%2Fx");
    ASSERT_NE(escaped.entry, nullptr);
    EXPECT_EQ(escaped.entry->key, "/index.html");  // "//x" has no file
    EXPECT_EQ(escaped.path(), "/x");
}

TEST(ResolveAsset, PercentDecodingReplacesInvalidUtf8) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A percent sign without two hex digits after it stays as text, and hex digits count in either
    // case: %41%4a%4A is the bytes 41 4A 4A, "AJJ". In %C3%28 the byte C3 needs a continuation
    // byte and 28 is not one, so C3 becomes U+FFFD and 28 stays as "(". In %ED%A0%80 the byte A0
    // may not follow ED, so each of the three bytes is replaced by itself.
    const Case cases[] = {
        {"a%20b", "a b"},
        {"%41%4a%4A", "AJJ"},
        {"100%", "100%"},
        {"%4", "%4"},
        {"%C3%A9", "é"},
        {"%C3", "\xEF\xBF\xBD"},
        {"%C3%28", "\xEF\xBF\xBD("},
        {"%E2%82", "\xEF\xBF\xBD"},                             // a cut sequence is one maximal subpart
        {"%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogates are not UTF-8
        {"%F0%9F%98%80", "\xF0\x9F\x98\x80"},
        {"%2F..%2F", "/../"},
    };
    for (const Case& c : cases) EXPECT_EQ(velmo::percentDecodeUtf8Lossy(c.in), c.out) << c.in;
}

TEST(AppResponse, AnswersBytesAndTypeOfTheResolvedEntry) {
    auto page = velmo::answerAppRequest(exportFixture().table(), "app://localhost/cabinet/");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.contentType, "text/html");
    EXPECT_EQ(page.body, "<!doctype html>cabinet");

    // The query plays no part in the type either: index.txt?x=1 is still plain text.
    auto payload = velmo::answerAppRequest(exportFixture().table(), "app://localhost/cabinet/index.txt?x=1");
    EXPECT_EQ(payload.contentType, "text/plain");
    EXPECT_EQ(payload.body, "payload");

    // The name has no extension that could give this type.
    auto image = velmo::answerAppRequest(exportFixture().table(), "app://localhost/opengraph-image");
    EXPECT_EQ(image.contentType, "image/png");

    // An unknown path is answered with 200 and the root page, although the table holds a
    // /404.html.
    auto missing = velmo::answerAppRequest(exportFixture().table(), "app://localhost/no/such/page");
    EXPECT_EQ(missing.status, 200);
    EXPECT_EQ(missing.body, "<!doctype html><meta charset=\"utf-8\"><title>Velmo</title>");
}
