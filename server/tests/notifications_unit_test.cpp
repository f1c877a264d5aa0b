// Web Push pieces without a server: the payload encryption against the published worked example, the
// VAPID token, the kept key, and which endpoints the server will post to.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "common/crypto.h"
#include "common/encoding.h"
#include "notifications/delivery.h"
#include "notifications/endpoint.h"
#include "notifications/push_crypto.h"
#include "support/push_stand_in.h"
#include "support/server_process.h"

using namespace velmo;
using namespace velmo::notifications;

namespace {

// value() throws when the text does not decode, so a mistyped test vector or a malformed token
// part ends the test at once instead of passing on as an empty string.
std::string b64(std::string_view text) { return base64url_decode(text).value(); }

// The worked example of RFC 8291 (section 5 and appendix A).
struct Rfc8291 {
    std::string plaintext = "When I grow up, I want to be a watermelon";
    // as_ marks the sending application server and ua_ the subscriber. Both private keys are kept
    // here so that the test can run either side of the exchange.
    std::string as_private = b64("yfWPiYE-n46HLnH0KqZOF1fJJU3MYrct3AELtAQ-oRw");
    std::string as_public =
        b64("BP4z9KsN6nGRTbVYI_c7VJSPQTBtkgcy27mlmlMoZIIgDll6e3vCYLocInmYWAmS6TlzAC8wEqKK6PBru3jl7A8");
    std::string ua_private = b64("q1dXpw3UpT5VOmu_cf_v6ih07Aems3njxI-JWgLcM94");
    std::string ua_public =
        b64("BCVxsr7N_eNgVRqvHtD0zTZsEc6-VV-JvLexhqUzORcxaOzi6-AYWXvTBHm4bjyPjs7Vd8pZGH6SRpkNtoIAiw4");
    std::string salt = b64("DGv6ra1nlYgDCS1FRnbzlw");
    std::string auth = b64("BTBZMqHH6r4Tts7J_aSIgg");
    std::string ecdh = b64("kyrL1jIIOHEzg3sM2ZWRHDRB62YACZhhSlknJ672kSs");
    // The message carries the salt and the sender's public key in front of the ciphertext, which
    // is why decrypt_push asks for neither of them.
    std::string message =
        b64("DGv6ra1nlYgDCS1FRnbzlwAAEABBBP4z9KsN6nGRTbVYI_c7VJSPQTBtkgcy27mlmlMo"
            "ZIIgDll6e3vCYLocInmYWAmS6TlzAC8wEqKK6PBru3jl7A_yl95bQpu6cVPTpK4Mqgkf"
            "1CXztLVBSt2Ks3oZwbuwXPXLWyouBWLVWGNWQexSgSxsj_Qulcy4a-fN");
};

// Empty pieces are kept and the result always has at least one element: "a..b" gives "a", "" and
// "b", and text without the separator comes back whole. The token test relies on this to count the
// parts exactly.
std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(sep, start)) != std::string::npos; start = at + 1) {
        out.push_back(text.substr(start, at - start));
    }
    // The loop stops at the last separator, so the tail is added here. It is empty when the text
    // ends in a separator.
    out.push_back(text.substr(start));
    return out;
}

}  // namespace

TEST(PushCrypto, EncryptsAndDecryptsTheWorkedExampleOfTheStandard) {
    // Repeated in each PushCrypto test, because gtest can run any one of them alone or in another
    // order.
    init_crypto();
    const Rfc8291 v;
    const auto as_key = P256Key::from_private(v.as_private);
    const auto ua_key = P256Key::from_private(v.ua_private);
    EXPECT_EQ(as_key.public_bytes(), v.as_public);
    EXPECT_EQ(ua_key.public_bytes(), v.ua_public);
    // Each private key is combined with the other side's public key, and both ways must meet at
    // the same secret. Otherwise the sender and the subscriber would derive different content
    // keys.
    EXPECT_EQ(as_key.shared_secret(v.ua_public), v.ecdh);
    EXPECT_EQ(ua_key.shared_secret(v.as_public), v.ecdh);

    // With the example's salt and sender key the message is byte for byte the published one.
    const std::string sealed = encrypt_push(v.plaintext, v.ua_public, v.auth, {v.salt, v.as_private});
    // Compared as base64url so that a mismatch prints as readable text instead of raw bytes.
    EXPECT_EQ(base64url_encode(sealed), base64url_encode(v.message));

    // Decrypts the published message, not the one sealed above, so an error shared by both
    // directions cannot cancel itself out.
    EXPECT_EQ(decrypt_push(v.message, ua_key, v.auth), v.plaintext);
    // Any changed byte (here in the tag) or the wrong secret: nothing comes out.
    std::string tampered = v.message;
    tampered.back() ^= 0x01;
    // A message that cannot be opened gives an empty result, not an exception, so callers have to
    // test the result before using it.
    EXPECT_FALSE(decrypt_push(tampered, ua_key, v.auth));
    std::string wrong_auth = v.auth;
    // The message is intact here. The auth secret goes into the key derivation, so one changed bit
    // gives another key and the tag no longer matches.
    wrong_auth[0] ^= 0x01;
    EXPECT_FALSE(decrypt_push(v.message, ua_key, wrong_auth));

    // Fresh randomness every time, still readable by the subscriber.
    const std::string a = encrypt_push(v.plaintext, v.ua_public, v.auth);
    const std::string b = encrypt_push(v.plaintext, v.ua_public, v.auth);
    // The content key and the nonce both come from the salt and the key exchange. Equal output for
    // equal text would mean that both were reused.
    EXPECT_NE(a, b);
    EXPECT_EQ(decrypt_push(a, ua_key, v.auth), v.plaintext);

    // A message that does not fit one 4096-byte record is refused rather than sent broken.
    EXPECT_THROW(encrypt_push(std::string(4096, 'x'), v.ua_public, v.auth), std::runtime_error);
}

// The key is new on each run, so there is no fixed token to compare with. The test takes the token
// apart, reads its two JSON parts and then checks the signature.
TEST(PushCrypto, TheVapidTokenIsAnEs256JwtThatVerifiesWithThePublicKeyOnly) {
    init_crypto();
    const auto key = P256Key::generate();
    const std::string token =
        vapid_jwt(key, "https://push.example.net", 1'900'000'000, "mailto:push@velmo.test");
    const auto parts = split(token, '.');
    // Must stop the test on failure, since parts[1] and parts[2] are indexed below.
    ASSERT_EQ(parts.size(), 3U);
    const auto header = nlohmann::json::parse(b64(parts[0]));
    const auto claims = nlohmann::json::parse(b64(parts[1]));
    // The header is compared whole, so an extra member would fail. The claims below are looked up
    // one by one.
    EXPECT_EQ(header, (nlohmann::json{{"typ", "JWT"}, {"alg", "ES256"}}));
    EXPECT_EQ(claims["aud"], "https://push.example.net");
    EXPECT_EQ(claims["exp"], 1'900'000'000);
    EXPECT_EQ(claims["sub"], "mailto:push@velmo.test");

    // The signature covers the encoded text exactly as sent. Dumping the parsed JSON again could
    // order or space it differently and would then not verify.
    const std::string signing_input = parts[0] + "." + parts[1];
    const std::string signature = b64(parts[2]);
    // A JWT holds an ES256 signature as two plain 32-byte numbers, 32 + 32 = 64, and not in the
    // DER form, whose length varies.
    ASSERT_EQ(signature.size(), 64U);
    EXPECT_TRUE(verify_es256(key.public_bytes(), signing_input, signature));
    // Another audience under the same signature, or another key: refused.
    const std::string forged =
        parts[0] + "." +
        base64url_encode(nlohmann::json{{"aud", "https://evil.example"}, {"exp", 1}, {"sub", "x"}}.dump());
    EXPECT_FALSE(verify_es256(key.public_bytes(), forged, signature));
    EXPECT_FALSE(verify_es256(P256Key::generate().public_bytes(), signing_input, signature));
}

// The first call finds an empty directory and has to write the key, the second has to read it
// back. Browsers tie a subscription to the server's public key, so a new key after a restart would
// cut off existing subscribers.
TEST(PushCrypto, TheServerKeyIsMadeOncePrivateAndKept) {
    init_crypto();
    test::TempDir dir;
    const auto path = dir.path() / "vapid.pem";
    const auto first = P256Key::load_or_create(path);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits, leaving the permissions: read and write for the owner,
    // nothing for group and others.
    EXPECT_EQ(info.st_mode & 0777, 0600);
    const auto again = P256Key::load_or_create(path);
    EXPECT_EQ(again.public_bytes(), first.public_bytes());
    // An uncompressed point: one lead byte, then 32 bytes each for x and y.
    EXPECT_EQ(first.public_bytes().size(), 65U);
    EXPECT_TRUE(is_p256_public(first.public_bytes()));
    // A point off the curve is not a key.
    std::string off = first.public_bytes();
    // Byte 64 is the last one of y. The length and lead byte stay valid, so only a check of the
    // curve equation can refuse this point.
    off[64] ^= 0x01;
    EXPECT_FALSE(is_p256_public(off));
}

TEST(PushEndpoint, OnlyPublicHttpsEndpointsAndLoopbackForTheTestStandIn) {
    struct Case {
        std::string url;
        bool normal;     // accepted by a normal server
        bool test_mode;  // accepted with --test-control
    };
    const std::vector<Case> cases{
        {"https://fcm.googleapis.com/fcm/send/abc:def", true, true},
        {"https://updates.push.services.example.org/wpush/v2/gAAAA", true, true},
        {"https://push.example.net:8443/p/1?x=1", true, true},
        {"https://8.8.8.8/push", true, true},
        {"http://push.example.net/p", false, false},
        {"ftp://push.example.net/p", false, false},
        {"https://user:pw@push.example.net/p", false, false},
        {"https://push.example.net@127.0.0.1/p", false, false},
        {"https://push.example.net/p#frag", false, false},
        {"https://push.example.net/p q", false, false},
        {"https://push.example.net:0/p", false, false},
        {"https://push.example.net:99999/p", false, false},
        {"https://push.example.net:/p", false, false},
        {"https://" + std::string(1020, 'a') + ".net/", false, false},
        {"https://127.0.0.1/p", false, true},
        {"http://127.0.0.1:9000/p", false, true},
        {"http://localhost:9000/p", false, true},
        {"http://[::1]:9000/p", false, true},
        {"https://127.1.2.3/p", false, false},
        {"https://10.1.2.3/p", false, false},
        {"https://172.16.0.1/p", false, false},
        {"https://192.168.1.1/p", false, false},
        {"https://169.254.169.254/latest/meta-data", false, false},
        {"https://100.64.0.1/p", false, false},
        {"https://0.0.0.0/p", false, false},
        {"https://224.0.0.1/p", false, false},
        {"https://[fd00::1]/p", false, false},
        {"https://[fe80::1]/p", false, false},
        {"https://[::ffff:10.0.0.1]/p", false, false},
        {"https://[::]/p", false, false},
        {"https://2130706433/p", false, false},
        {"https://0x7f.1/p", false, false},
        {"https://printer.local/p", false, false},
        {"https://db.internal/p", false, false},
        {"https://app.localhost/p", false, false},
        {"https://intranet/p", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_endpoint(c.url, false).has_value(), c.normal) << c.url;
        EXPECT_EQ(parse_endpoint(c.url, true).has_value(), c.test_mode) << c.url << " (test mode)";
    }
    const auto parsed = parse_endpoint("https://Push.Example.net:8443/p/1", false);
    ASSERT_TRUE(parsed);
    // The origin has the host in lower case, keeps the unusual port and drops the path.
    EXPECT_EQ(parsed->origin, "https://push.example.net:8443");

    // The connection itself is checked too, after the name was resolved.
    for (const auto& [address, internal] :
         std::vector<std::pair<std::string, bool>>{{"8.8.8.8", false},
                                                   {"2a00:1450:4001::1", false},
                                                   {"127.0.0.1", true},
                                                   {"10.9.8.7", true},
                                                   {"::1", true},
                                                   {"fc00::5", true},
                                                   {"::ffff:192.168.0.1", true},
                                                   {"64:ff9b::a00:1", true}}) {
        // IPv4 addresses wrapped in IPv6 count as what they contain: 64:ff9b::a00:1 ends in 0a00
        // and 0001, which is 10.0.0.1.
        EXPECT_EQ(is_internal_address_text(address), internal) << address;
    }
}

// The Endpoint values are built by hand and never pass through parse_endpoint, so only the check
// inside post_push can stop the connection.
TEST(PushDelivery, TheAddressIsCheckedWhenConnectingWhateverTheTextOfTheEndpointSaid) {
    test::PushStandIn service;
    const std::atomic<bool> stopping{false};
    // As if a public-looking https name had resolved to this machine: the text is not checked here.
    const std::string secure =
        "https://127.0.0.1:" + service.origin().substr(service.origin().rfind(':') + 1) + "/p";
    EXPECT_EQ(post_push({secure, secure, "127.0.0.1"}, {}, "x", false, stopping), 0);
    // Both https attempts return 0, so the result alone cannot tell a refused address from a
    // failed handshake. The connection count can: 0 here, 1 after the second attempt.
    EXPECT_EQ(service.connections(), 0);
    // The stand-in's mode lets the same address through (the handshake then fails: no answer either).
    EXPECT_EQ(post_push({secure, secure, "127.0.0.1"}, {}, "x", true, stopping), 0);
    EXPECT_EQ(service.connections(), 1);

    const Endpoint plain{service.url("/p"), service.origin(), "127.0.0.1"};
    EXPECT_EQ(post_push(plain, {}, "x", true, stopping), 201);
    // The failed handshake counted as a connection but not as a request, so this one must be the
    // plain post.
    ASSERT_EQ(service.requests().size(), 1U);
    EXPECT_EQ(service.requests()[0].body, "x");
}
