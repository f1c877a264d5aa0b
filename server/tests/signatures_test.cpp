// The person's own signature: kept per person and company, checked as a PNG of bounded size.
#include <gtest/gtest.h>
#include <sodium.h>

#include "support/api.h"

using namespace velmo::test;
using nlohmann::json;

namespace {

// A 1×1 PNG.
const std::string kDot = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=";

// Encodes test bytes as padded standard base64, the form the test expects to read back unchanged.
std::string base64(const std::string& bytes) {
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    // The length libsodium reports includes the closing NUL; left in, it would make the string
    // differ from the text the server returns.
    out.resize(out.find('\0'));
    return out;
}

// The sign-ins are member initialisers, so they run before SetUp and need a client that is usable
// once ApiTest is constructed.
struct SignaturesTest : ApiTest {
    SignIn petrov = sign_in(client, "mechanic1@demo.velmo.test");
    SignIn orlov = sign_in(client, "mechanic2@demo.velmo.test");

    HttpResult call(const std::string& method, const json& body, const SignIn& who) {
        return client.send_json(method, "/api/v1/users/me/signature", body, who.access);
    }
    json saved(const SignIn& who) {
        const auto res = client.get("/api/v1/users/me/signature", who.access);
        EXPECT_EQ(res.status, 200) << res.body;
        return res.json()["signaturePng"];
    }
};

}  // namespace

TEST_F(SignaturesTest, SavedReadBackReplacedAndDeletedForThePersonOnly) {
    EXPECT_TRUE(saved(petrov).is_null());
    EXPECT_EQ(call("PUT", {{"signaturePng", kDot}}, petrov).status, 200);
    EXPECT_EQ(saved(petrov), kDot);
    EXPECT_TRUE(saved(orlov).is_null());

    // A data address is taken as its base64 part.
    const auto other = base64(std::string("\x89PNG\r\n\x1a\n", 8) + "more");
    // The 12 bytes are the PNG signature plus "more", not a drawable image, so acceptance rests on
    // the signature rather than on decoding a picture.
    EXPECT_EQ(call("PUT", {{"signaturePng", "data:image/png;base64," + other}}, petrov).status, 200);
    EXPECT_EQ(saved(petrov), other);

    EXPECT_EQ(call("DELETE", json(), petrov).status, 204);
    EXPECT_TRUE(saved(petrov).is_null());
    // Deleting when nothing is saved also answers 204, so a repeated request is harmless.
    EXPECT_EQ(call("DELETE", json(), petrov).status, 204);
}

TEST_F(SignaturesTest, OnlyAPngOfBoundedSizeIsKept) {
    const std::string header("\x89PNG\r\n\x1a\n", 8);
    // A missing or mistyped field gives 400, unusable content 422 and excess size 413. The
    // oversized case is 8 + 524288 bytes, eight over 512 KiB; the accepted one at the end is 8 +
    // 524280 = 524288.
    const std::vector<std::tuple<const char*, json, int, std::string>> cases{
        {"missing", json::object(), 400, "invalid signaturePng"},
        {"not text", {{"signaturePng", 5}}, 400, "invalid signaturePng"},
        {"not base64", {{"signaturePng", "iVBORw0K!!!"}}, 422, "not valid base64"},
        {"a JPEG", {{"signaturePng", base64("\xff\xd8\xff\xe0" + std::string(20, 'x'))}}, 422, "not a PNG"},
        {"too short for the signature", {{"signaturePng", base64("\x89PNG")}}, 422, "not a PNG"},
        {"over 512 KiB", {{"signaturePng", base64(header + std::string(512 * 1024, 'x'))}}, 413, "too large"},
    };
    for (const auto& [what, body, status, phrase] : cases) {
        const auto res = call("PUT", body, petrov);
        EXPECT_EQ(res.status, status) << what << ": " << res.body;
        EXPECT_NE(res.json().value("error", "").find(phrase), std::string::npos) << what << ": " << res.body;
    }
    // One check after the loop covers all the cases, since a refused body that was stored would
    // still be there.
    EXPECT_TRUE(saved(petrov).is_null());
    // Just under the limit is fine.
    EXPECT_EQ(call("PUT", {{"signaturePng", base64(header + std::string(512 * 1024 - 8, 'x'))}}, petrov).status, 200);
}
