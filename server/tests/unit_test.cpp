// The plain pieces, without a running server.
#include <gtest/gtest.h>

#include <fstream>

#include "accounts/passwords.h"
#include "accounts/tokens.h"
#include "common/crypto.h"
#include "files/byte_range.h"
#include "http/cors.h"
#include "http/multipart.h"
#include "http/router.h"
#include "http/static_files.h"
#include "support/server_process.h"

using namespace velmo;

// The routes are looked up without running a handler: the checks read only what match returns,
// namely the route, its parameters and path_known.
TEST(Router, MatchesParametersPrefersLiteralsAndKnowsOtherMethods) {
    http::Router router;
    // The name is captured by copy because the returned handler outlives the string that tag's
    // reference parameter points to.
    const auto tag = [](const std::string& name) {
        return [name](http::Call&) {
            http::Response r;
            r.body = name;
            return r;
        };
    };
    // The parameter route is added before the literal one, so the match for "/users/me" shows that
    // a literal segment wins by its kind and not by being added first.
    router.add("GET", "/users/{id}", http::Access::Member, tag("by-id"));
    router.add("GET", "/users/me", http::Access::Member, tag("me"));
    router.add("PUT", "/users/{id}/roles", http::Access::Member, tag("roles"));

    auto m = router.match("GET", "/users/me");
    ASSERT_TRUE(m.route);
    EXPECT_EQ(m.route->segments[1], "me");

    // The escape is decoded before the parameter is stored, so a handler sees "a b" and must not
    // decode it again.
    m = router.match("GET", "/users/a%20b");
    ASSERT_TRUE(m.route);
    EXPECT_EQ(m.params.at("id"), "a b");

    m = router.match("DELETE", "/users/7/roles");
    EXPECT_FALSE(m.route);
    // path_known tells a path that exists under another method from one that doesn't exist: only
    // PUT is registered for roles, so DELETE finds no route but a known path.
    EXPECT_TRUE(m.path_known);

    // A route must cover the whole path. One extra segment makes it unknown, even though its
    // beginning matches the roles route.
    m = router.match("GET", "/users/7/roles/extra");
    EXPECT_FALSE(m.route);
    EXPECT_FALSE(m.path_known);
    EXPECT_FALSE(router.match("GET", "/users/%zz").route);  // broken escape
}

TEST(ByteRange, ParsesTheFormsOfOneRange) {
    using K = files::ByteRange::Kind;
    // Both ends are inclusive, so 0-99 is 100 bytes. A suffix counts back from the end: -10 of
    // 1000 bytes starts at 1000 - 10 = 990 and ends at 999. A suffix longer than the file starts
    // at 0, and an end past the file is cut to size - 1.
    struct Case {
        const char* header;
        std::uint64_t size;
        K kind;
        std::uint64_t first, last;
    };
    // Unsatisfiable is for a well-formed range that selects no byte: a start at the size, a file
    // of zero bytes, a suffix of zero. Whole is for a header that is disregarded: reversed ends,
    // several ranges, another unit, or something that isn't a number.
    for (const auto& c : std::initializer_list<Case>{
             {"bytes=0-99", 1000, K::Part, 0, 99},
             {"bytes=100-", 1000, K::Part, 100, 999},
             {"bytes=-10", 1000, K::Part, 990, 999},
             {"bytes=-5000", 1000, K::Part, 0, 999},
             {"bytes=900-5000", 1000, K::Part, 900, 999},
             {"bytes=1000-1001", 1000, K::Unsatisfiable, 0, 0},
             {"bytes=0-", 0, K::Unsatisfiable, 0, 0},
             {"bytes=-0", 1000, K::Unsatisfiable, 0, 0},
             {"bytes=5-1", 1000, K::Whole, 0, 0},
             {"bytes=0-1,5-6", 1000, K::Whole, 0, 0},
             {"items=0-1", 1000, K::Whole, 0, 0},
             {"bytes=x-1", 1000, K::Whole, 0, 0},
         }) {
        const auto r = files::parse_byte_range(c.header, c.size);
        EXPECT_EQ(r.kind, c.kind) << c.header;
        if (c.kind == K::Part) {
            EXPECT_EQ(r.first, c.first) << c.header;
            EXPECT_EQ(r.last, c.last) << c.header;
        }
    }
}

TEST(Multipart, ReadsFieldsAndFilesAndRefusesBrokenBodies) {
    // The file data holds a CRLF and "--Xy", so a parser that stops at the first line starting
    // with dashes would cut it short. The CRLF before a real delimiter belongs to the delimiter
    // and not to the data.
    const std::string body =
        "--XyZ\r\n"
        "Content-Disposition: form-data; name=\"context\"\r\n\r\n"
        "avatar\r\n"
        "--XyZ\r\n"
        "Content-Disposition: form-data; name=\"file\"; filename=\"фото \\\"1\\\".png\"\r\n"
        "Content-Type: image/png\r\n\r\n"
        "\x89PNG\r\n--Xy\r\n"
        "--XyZ--\r\n";
    const auto parts = http::parse_multipart("multipart/form-data; boundary=XyZ", body);
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->size(), 2u);
    EXPECT_EQ((*parts)[0].name, "context");
    EXPECT_EQ((*parts)[0].data, "avatar");
    // A plain field has no filename at all, rather than an empty one, which is how a caller tells
    // it from an upload.
    EXPECT_FALSE((*parts)[0].filename);
    // Escaped quotes come back unescaped, and the UTF-8 bytes of the name pass through unchanged.
    EXPECT_EQ((*parts)[1].filename.value_or(""), "фото \"1\".png");
    EXPECT_EQ((*parts)[1].content_type, "image/png");
    EXPECT_EQ((*parts)[1].data, "\x89PNG\r\n--Xy");  // a boundary prefix inside the data is data

    // The closing delimiter with the CRLF on both sides takes 11 bytes, so cutting 12 also removes
    // the last byte of the file. The second part then never ends, and the whole body is refused
    // instead of returning just the first part.
    EXPECT_FALSE(
        http::parse_multipart("multipart/form-data; boundary=XyZ", body.substr(0, body.size() - 12)));
    EXPECT_FALSE(http::parse_multipart("application/json", body));
    EXPECT_FALSE(http::parse_multipart("multipart/form-data", body));
}

TEST(StaticFiles, ResolvesLikeTheAppSchemeAndStaysInsideTheExport) {
    test::TempDir dir;
    const auto root = dir.path() / "web";
    for (const char* file : {"index.html", "cabinet/index.html", "404.html", "assets/app.js", "legal.html"}) {
        std::filesystem::create_directories((root / file).parent_path());
        std::ofstream(root / file) << file;
    }
    // This file really exists beside the root, so a path that climbed out of "web" would find it
    // and give a different answer from the expected fallback.
    std::ofstream(dir.path() / "secret.txt") << "outside";
    const http::StaticFiles files(root);
    struct Case {
        const char* path;
        const char* file;
    };
    // A directory resolves to its index.html with or without the trailing slash, and a name
    // without an extension finds its .html file. What matches nothing gets the root index.html,
    // and so do paths that climb out, whether their dots and slashes are plain or percent-encoded.
    for (const auto& c : std::initializer_list<Case>{
             {"/", "index.html"},
             {"/cabinet/", "cabinet/index.html"},
             {"/cabinet", "cabinet/index.html"},
             {"/assets/app.js", "assets/app.js"},
             {"/404", "404.html"},
             {"/legal", "legal.html"},
             {"/cabinet/tickets/view/", "index.html"},
             {"/../secret.txt", "index.html"},
             {"/assets/%2e%2e/%2e%2e/secret.txt", "index.html"},
             {"/assets/..%2f..%2fsecret.txt", "index.html"},
         }) {
        const auto resolved = files.resolve(c.path);
        ASSERT_TRUE(resolved) << c.path;
        EXPECT_EQ(*resolved, root / c.file) << c.path;
    }
}

TEST(Cors, AllowsTheAppLoopbackPagesAndConfiguredOrigins) {
    // The configured origin ends in a slash, while the Origin header a browser sends has none, so
    // the two must still compare as equal.
    const http::Cors cors({"https://cabinet.example.ru/"});
    struct Case {
        const char* origin;
        bool allowed;
    };
    // Loopback pages may use any numeric port or none, but only over http. The refused rows extend
    // an allowed host with a suffix, break the port, change the scheme, or send no usable origin.
    for (const auto& c : std::initializer_list<Case>{
             {"app://localhost", true},
             {"http://127.0.0.1:5173", true},
             {"http://localhost:3000", true},
             {"http://localhost", true},
             {"https://cabinet.example.ru", true},
             {"http://127.0.0.1.evil.ru", false},
             {"http://localhost:80x", false},
             {"https://localhost:3000", false},
             {"app://localhost.evil", false},
             {"null", false},
             {"", false},
         }) {
        EXPECT_EQ(cors.allowed(c.origin, "127.0.0.1:8787"), c.allowed) << c.origin;
    }
    // This address is neither loopback nor configured; it passes because it equals the host given
    // as the second argument.
    EXPECT_TRUE(cors.allowed("http://192.168.1.5:8787", "192.168.1.5:8787"));  // the server's own origin
}

TEST(Passwords, HashesVerifyAndWeakOnesAreNamed) {
    init_crypto();
    const auto hash = accounts::hash_password("верный-пароль");
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u);
    EXPECT_TRUE(accounts::verify_password(hash, "верный-пароль"));
    EXPECT_FALSE(accounts::verify_password(hash, "неверный-пароль"));
    EXPECT_FALSE(accounts::verify_password("", "x"));

    struct Case {
        const char* password;
        const char* reason;  // nullptr: accepted
    };
    // The minimum is 6 characters, not bytes: "пять5" has 5 characters in 9 bytes and is refused.
    // The common list and the login check disregard case, and the login counts without its domain.
    for (const auto& c : std::initializer_list<Case>{{"12345", "too_short"},
                                                     {"пять5", "too_short"},
                                                     {"шесть6", nullptr},
                                                     {"QWERTY", "too_common"},
                                                     {"my-ivanov-pass", "contains_login"},
                                                     {"Лифт-2025!", nullptr}}) {
        const auto reason = accounts::weak_password_reason(c.password, "Ivanov@demo.velmo.test");
        EXPECT_EQ(reason.value_or("ok"), c.reason ? c.reason : "ok") << c.password;
    }
    EXPECT_EQ(accounts::weak_password_reason(std::string(129, 'a'), "x@y.z").value_or(""), "too_long");
    // The limit is 72 bytes of UTF-8, not 72 characters: 36 Cyrillic letters fill it.
    std::string cyrillic;
    for (int i = 0; i < 36; ++i) cyrillic += "ж";
    EXPECT_FALSE(accounts::weak_password_reason(cyrillic, "x@y.z"));
    EXPECT_EQ(accounts::weak_password_reason(cyrillic + "1", "x@y.z").value_or(""), "too_long");
    EXPECT_FALSE(accounts::weak_password_reason(std::string(72, 'k'), "x@y.z"));
    EXPECT_EQ(accounts::weak_password_reason(std::string(73, 'k'), "x@y.z").value_or(""), "too_long");
}

TEST(Tokens, VerifyOnlyOwnSignaturesAndReportExpiry) {
    init_crypto();
    const accounts::TokenSigner signer(random_bytes(32), 60);
    const auto token = signer.issue(42, "demo", 7);
    const auto ok = signer.verify(token);
    ASSERT_EQ(ok.status, accounts::TokenSigner::Status::Valid);
    EXPECT_EQ(ok.claims.user_id, 42);
    EXPECT_EQ(ok.claims.company_id, "demo");
    EXPECT_EQ(ok.claims.session_id, 7);

    const accounts::TokenSigner other(random_bytes(32), 60);
    EXPECT_EQ(other.verify(token).status, accounts::TokenSigner::Status::Invalid);
    // A negative lifetime puts the expiry in the past at issue, so no sleep is needed. The token
    // goes back to its own signer, because another key would make it Invalid before expiry
    // mattered.
    const accounts::TokenSigner expired_signer(random_bytes(32), -5);
    EXPECT_EQ(expired_signer.verify(expired_signer.issue(1, "demo", 1)).status,
              accounts::TokenSigner::Status::Expired);

    std::string tampered = token;
    // One flipped bit keeps the length and the number of segments, so the change has to be caught
    // by decoding or by the signature.
    tampered[tampered.find('.') + 3] ^= 1;
    EXPECT_EQ(signer.verify(tampered).status, accounts::TokenSigner::Status::Invalid);
    EXPECT_EQ(signer.verify("").status, accounts::TokenSigner::Status::Invalid);
    // The genuine token is intact at the front; the extra segment alone must make it invalid.
    EXPECT_EQ(signer.verify(token + ".x").status, accounts::TokenSigner::Status::Invalid);
}
