// One company can never read or change another's rows, and tokens cannot be made up.
#include <gtest/gtest.h>

#include "support/api.h"
#include "support/token_forge.h"

using namespace velmo::test;

namespace {

// Builds a multipart body with a single part named "file": opening delimiter, part headers, an
// empty line, the content, then the closing delimiter. With boundary "b1" it starts with "--b1"
// and ends with "--b1--". The caller has to repeat the same boundary in the Content-Type header,
// and the content must not contain the delimiter.
std::string upload_body(const std::string& boundary, const std::string& content) {
    return "--" + boundary +
           "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"act.txt\"\r\nContent-Type: "
           "text/plain\r\n\r\n" +
           content + "\r\n--" + boundary + "--\r\n";
}

}  // namespace

using IsolationTest = ApiTest;

TEST_F(IsolationTest, AnotherCompanysRowsAreNotFound) {
    const auto demo = sign_in(client, "dispatcher@demo.velmo.test");
    const auto demo_admin = sign_in(client, "admin@demo.velmo.test");
    const auto podem = sign_in(client, "admin@podem.velmo.test");

    const auto uploaded = client.request(
        "POST", "/api/v1/upload", upload_body("b1", "акт демо"),
        {{"Authorization", "Bearer " + demo.access}, {"Content-Type", "multipart/form-data; boundary=b1"}});
    // Fatal on purpose: the next line reads fileKey from this body, and every later check uses
    // that path.
    ASSERT_EQ(uploaded.status, 201) << uploaded.body;
    const std::string file = "/api/v1/files/" + uploaded.json()["fileKey"].get<std::string>();
    // The owner reads the file first, so the 404s below cannot come from a missing file.
    EXPECT_EQ(client.get(file, demo.access).body, "акт демо");

    // Reading: the other company's administrator gets 404, through the header and the link parameter.
    const auto read = client.get(file, podem.access);
    EXPECT_EQ(read.status, 404);
    // The code is checked along with the status, so a 404 from a mistyped route would not pass.
    EXPECT_EQ(read.json()["code"], "files/not_found");
    EXPECT_EQ(client.get(file + "?token=" + podem.access).status, 404);

    // Writing: changing the roles of a person of the other company.
    const auto write = client.send_json("PUT", "/api/v1/users/" + std::to_string(demo.user_id) + "/roles",
                                        {{"roles", {"admin"}}}, podem.access);
    EXPECT_EQ(write.status, 404);
    EXPECT_EQ(write.json()["code"], "users/not_found");
    // Reads the roles back as the target person: a refusal that had still stored "admin" would
    // show here.
    EXPECT_EQ(client.get("/api/v1/users/me", demo.access).json()["availableRoles"],
              nlohmann::json::array({"dispatcher"}));
    // The same call inside the company works, so the 404 above is the company boundary.
    EXPECT_EQ(client
                  .send_json("PUT", "/api/v1/users/" + std::to_string(demo.user_id) + "/roles",
                             {{"roles", {"dispatcher"}}}, demo_admin.access)
                  .status,
              200);

    // An avatar must be a file of one's own company.
    const auto avatar = client.send_json("PATCH", "/api/v1/users/me", {{"avatarUrl", file}}, podem.access);
    // The path is a real file that belongs to the demo company, sent here by the podem
    // administrator.
    EXPECT_EQ(avatar.status, 400);
}

TEST_F(IsolationTest, ForgedAndReSignedTokensAreRefused) {
    const auto demo = sign_in(client, "mechanic1@demo.velmo.test");
    const auto secret = read_secret(server.data_dir());
    // Claims copied from a genuine token, so each changed copy below differs from it in one field
    // only.
    const auto claims = token_payload(demo.access);
    const nlohmann::json hs256 = {{"alg", "HS256"}, {"typ", "JWT"}};

    auto other_tenant = claims;
    other_tenant["tenant"] = "podem";
    auto other_user = claims;
    other_user["sub"] = "1";  // the administrator, in the mechanic's session
    auto unknown_session = claims;
    unknown_session["sid"] = 99999;

    const std::string header_none =
        velmo::test::sign_token({{"alg", "none"}, {"typ", "JWT"}}, claims, secret);
    // Keeps everything up to and including the last dot: "h.p.s" becomes "h.p.", a token with an
    // empty signature. The uncut header_none is tested too, with a signature made from the
    // server's secret.
    const std::string alg_none = header_none.substr(0, header_none.rfind('.') + 1);

    // The re-signed cases carry a signature the server accepts, as the 200 after the loop proves.
    // Their 401 must therefore come from a check of the claims themselves, not of the signature.
    for (const auto& [label, token] : std::vector<std::pair<std::string, std::string>>{
             {"signed with another key", sign_token(hs256, claims, std::string(32, 'k'))},
             {"tenant changed, signed with another key",
              sign_token(hs256, other_tenant, std::string(32, 'k'))},
             {"tenant changed, re-signed", sign_token(hs256, other_tenant, secret)},
             {"user changed, re-signed", sign_token(hs256, other_user, secret)},
             {"unknown session, re-signed", sign_token(hs256, unknown_session, secret)},
             {"algorithm none", alg_none},
             {"HS256 header swapped to none", header_none},
         }) {
        const auto res = client.get("/api/v1/users/me", token);
        EXPECT_EQ(res.status, 401) << label;
        EXPECT_EQ(res.json()["code"], "auth/unauthorized") << label;
    }
    EXPECT_EQ(client.get("/api/v1/users/me", sign_token(hs256, claims, secret)).status, 200)
        << "the same claims signed with the server's key are the genuine token";
}

TEST_F(IsolationTest, IdempotencyKeysBelongToOneCompanyAndPerson) {
    const auto demo = sign_in(client, "dispatcher@demo.velmo.test");
    const auto podem = sign_in(client, "admin@podem.velmo.test");
    // Both requests share this key, the method, the path and the body; only the caller differs.
    const velmo::test::Headers key{{"Idempotency-Key", "4b3f9a52-6a1e-4f57-9d0f-0c8e4c1d2a77"}};
    const auto first =
        client.send_json("PATCH", "/api/v1/users/me", {{"name", "Имя Один"}}, demo.access, key);
    ASSERT_EQ(first.status, 200);
    const auto second =
        client.send_json("PATCH", "/api/v1/users/me", {{"name", "Имя Один"}}, podem.access, key);
    ASSERT_EQ(second.status, 200);
    // A replay would hand the second caller the first one's stored answer, so the company and the
    // id are compared as well as the header.
    EXPECT_EQ(second.header("idempotent-replayed"), "");
    EXPECT_EQ(second.json()["company"], "podem");
    EXPECT_EQ(second.json()["id"], podem.user_id);
}
