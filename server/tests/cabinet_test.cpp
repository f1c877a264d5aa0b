// The support mode's read-only access to a company, against the running server.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/api.h"
#include "support/token_forge.h"

using namespace velmo::test;

namespace {

struct CabinetTest : ApiTest {
    // Returns the raw answer so that tests can check refusals; support_token builds on it for
    // tests that need access to succeed.
    HttpResult support_access(const nlohmann::json& body) {
        return client.send_json("POST", "/api/v1/_test/support-access", body);
    }
    std::string support_token(const nlohmann::json& body) {
        const auto res = support_access(body);
        // This throws because gtest's ASSERT macros work only in functions returning void. The
        // exception stops the test with the server's answer in its text.
        if (res.status != 200) throw std::runtime_error("support access refused: " + res.body);
        return res.json().at("token");
    }
};

}  // namespace

TEST_F(CabinetTest, SupportAccessReadsTheCompanyAndRefusesEveryWrite) {
    const std::string token = support_token({{"company", "demo"}});
    const auto claims = token_payload(token);
    EXPECT_EQ(claims["tenant"], "demo");
    EXPECT_EQ(claims["imp"], true);
    // No `ttlSeconds` was sent, so this is the default lifetime: 15 * 60 gives 900 seconds.
    EXPECT_EQ(claims["exp"].get<std::int64_t>() - claims["iat"].get<std::int64_t>(), 15 * 60);

    const auto me = client.get("/api/v1/users/me", token);
    ASSERT_EQ(me.status, 200) << me.body;
    // With no login in the request, the company is seen through its administrator.
    EXPECT_EQ(me.json()["login"], "admin@demo.velmo.test");
    const auto caps = client.get("/api/v1/users/me/capabilities", token);
    ASSERT_EQ(caps.status, 200) << caps.body;
    // The quotes are part of the search, so a longer permission that merely contains this name
    // does not count.
    EXPECT_NE(caps.body.find("\"roles.manage\""), std::string::npos);
    EXPECT_EQ(client.get("/api/v1/company/consent", token).status, 200);

    const auto dispatcher = sign_in(client, "dispatcher@demo.velmo.test");
    struct Write {
        const char* method;
        std::string target;
        nlohmann::json body;
    };
    // The token acts for an administrator who holds `roles.manage`, so even the role change is
    // refused for being made in support mode and not for lack of rights.
    for (const auto& write : std::vector<Write>{
             {"PATCH", "/api/v1/users/me", {{"name", "Кто-то другой"}}},
             {"POST", "/api/v1/company/accept-pdn", nlohmann::json::object()},
             {"POST",
              "/api/v1/users/me/change-password",
              {{"oldPassword", kDemoPassword}, {"newPassword", "Other-Pass-1"}}},
             {"PUT",
              "/api/v1/users/" + std::to_string(dispatcher.user_id) + "/roles",
              {{"roles", {"mechanic"}}}},
         }) {
        const auto refused = client.send_json(write.method, write.target, write.body, token);
        EXPECT_EQ(refused.status, 403) << write.method << " " << write.target << ": " << refused.body;
        EXPECT_EQ(refused.json()["code"], "impersonation_read_only") << write.target;
        EXPECT_EQ(refused.json()["message"], "Режим просмотра компании — изменения запрещены.");
    }
    // Nothing was changed behind the refusals.
    EXPECT_EQ(client.get("/api/v1/users/me", token).json()["name"], me.json()["name"]);
    // Signs in with the demo password, which the refused password change above tried to replace.
    sign_in(client, "admin@demo.velmo.test");
    const auto roles = client.get("/api/v1/users/me", dispatcher.access).json()["availableRoles"];
    EXPECT_EQ(roles, nlohmann::json::array({"dispatcher"}));

    // A named member is looked at as that member; the token carries no refresh and no session.
    const auto as_mechanic = support_token({{"company", "demo"}, {"login", "mechanic1@demo.velmo.test"}});
    EXPECT_EQ(client.get("/api/v1/users/me", as_mechanic).json()["login"], "mechanic1@demo.velmo.test");
    EXPECT_EQ(token_payload(as_mechanic)["sid"], 0);
}

TEST_F(CabinetTest, SupportAccessEndsWithItsLifetimeAndFollowsTheCompany) {
    // The one-second token is requested first and left to age while the other token is checked.
    const std::string short_lived = support_token({{"company", "podem"}, {"ttlSeconds", 1}});
    const std::string podem = support_token({{"company", "podem"}});
    EXPECT_EQ(client.get("/api/v1/users/me", podem).status, 200);

    ASSERT_EQ(
        client.send_json("POST", "/api/v1/_test/companies/podem/status", {{"status", "suspended"}}).status,
        204);
    // The token was issued before the suspension, so the company's state must be looked up on the
    // call and not taken from the token.
    const auto suspended = client.get("/api/v1/users/me", podem);
    EXPECT_EQ(suspended.status, 403);
    EXPECT_EQ(suspended.json()["code"], "tenant_suspended");

    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    // The company is still suspended here, yet the answer is 401 and not 403: an expired token is
    // refused before the company's state matters.
    EXPECT_EQ(client.get("/api/v1/users/me", short_lived).status, 401);

    struct Case {
        nlohmann::json body;
        int status;
    };
    // An unknown company and a login from another company both give 404. A lifetime of 3600
    // seconds is more than the server grants, and the company is required, so the last two give
    // 400.
    for (const auto& c : std::vector<Case>{
             {{{"company", "nowhere"}}, 404},
             {{{"company", "podem"}, {"login", "dispatcher@demo.velmo.test"}}, 404},
             {{{"company", "demo"}, {"ttlSeconds", 3600}}, 400},
             {nlohmann::json::object(), 400},
         }) {
        EXPECT_EQ(support_access(c.body).status, c.status) << c.body;
    }
}

TEST_F(CabinetTest, AnOrdinaryTokenCannotClaimTheSupportModeWithoutTheSecret) {
    const auto admin = sign_in(client, "admin@demo.velmo.test");
    auto claims = token_payload(admin.access);
    // These two claims copy what a real support token carries: the flag and a session of 0.
    claims["imp"] = true;
    claims["sid"] = 0;
    const std::string forged = sign_token({{"alg", "HS256"}, {"typ", "JWT"}}, claims, "not-the-secret");
    EXPECT_EQ(client.get("/api/v1/users/me", forged).status, 401);
    // With an `imp` that is no flag the token is no token at all, even when properly signed.
    claims["imp"] = "yes";
    // The real secret makes the signature valid, so the refusal can only come from `imp` being
    // text instead of a boolean.
    const std::string odd =
        sign_token({{"alg", "HS256"}, {"typ", "JWT"}}, claims, read_secret(server.data_dir()));
    EXPECT_EQ(client.get("/api/v1/users/me", odd).status, 401);
    // An ordinary sign-in still writes.
    EXPECT_EQ(
        client.send_json("PATCH", "/api/v1/users/me", {{"name", "Ирина Соколова"}}, admin.access).status,
        200);
}
