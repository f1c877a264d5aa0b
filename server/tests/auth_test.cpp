// Sign-in, bearer checks, refresh rotation, capabilities, consent and passwords against the running server.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "support/api.h"
#include "support/token_forge.h"

using namespace velmo::test;

using AuthTest = ApiTest;

// The login goes out with capitals and stray spaces and comes back in lower case without them, so
// the server must tidy it before looking the person up. The refusals below then use the plain
// form, which keeps each failure down to its own cause.
TEST_F(AuthTest, PasswordSignInReturnsTheSessionAndRefusesWrongCredentials) {
    const auto res =
        client.send_json("POST", "/api/v1/auth/login",
                         {{"login", "  Dispatcher@Demo.Velmo.Test "}, {"password", kDemoPassword}});
    ASSERT_EQ(res.status, 200) << res.body;
    const auto json = res.json();
    EXPECT_EQ(json["company"], "demo");
    EXPECT_EQ(json["scope"], "company");
    EXPECT_EQ(json["user"]["login"], "dispatcher@demo.velmo.test");
    EXPECT_EQ(json["user"]["name"], "Марина Ковалева");
    EXPECT_EQ(json["user"]["availableRoles"], nlohmann::json::array({"dispatcher"}));
    EXPECT_EQ(json["user"]["passwordChangeRequired"], false);
    const auto claims = token_payload(json["access_token"]);
    // `sub` is text while the id in the answer is a number, so the id is converted first; as JSON
    // values "7" and 7 would not compare equal.
    EXPECT_EQ(claims["sub"], std::to_string(json["user"]["id"].get<int>()));
    EXPECT_EQ(claims["tenant"], "demo");
    // The lifetime is taken from two claims of the same token, so the check does not depend on the
    // clock: an `iat` of 1000 needs an `exp` of 1900, fifteen minutes later.
    EXPECT_EQ(claims["exp"].get<std::int64_t>() - claims["iat"].get<std::int64_t>(), 900);

    struct Case {
        nlohmann::json body;
        int status;
        const char* code;
    };
    // A wrong password and an unknown login must give the same status and code, so the answer does
    // not reveal which logins exist. A missing password is a malformed request, hence 400. The
    // right password with a company the person may not enter gives 403, because the identity
    // itself was accepted.
    for (const auto& c : std::vector<Case>{
             {{{"login", "dispatcher@demo.velmo.test"}, {"password", "wrong-password"}},
              401,
              "auth/invalid_credentials"},
             {{{"login", "nobody@demo.velmo.test"}, {"password", kDemoPassword}},
              401,
              "auth/invalid_credentials"},
             {{{"login", "dispatcher@demo.velmo.test"}}, 400, "request/invalid_field"},
             {{{"login", "dispatcher@demo.velmo.test"}, {"password", kDemoPassword}, {"company", "podem"}},
              403,
              "auth/company_forbidden"},
         }) {
        const auto refused = client.send_json("POST", "/api/v1/auth/login", c.body);
        EXPECT_EQ(refused.status, c.status) << c.body;
        EXPECT_EQ(refused.json()["code"], c.code) << c.body;
        EXPECT_EQ(refused.json()["error"], c.code) << "the sign-in page reads `error`";
        // Reading the message as a string throws when it is absent or of another type, so this
        // checks its presence and type as well as its length.
        EXPECT_FALSE(refused.json()["message"].get<std::string>().empty());
    }
}

// The second membership is added through the test endpoint first, since a person with one company
// gets tokens straight away, as the dispatcher does in the test above.
TEST_F(AuthTest, APersonInTwoCompaniesChoosesOne) {
    ASSERT_EQ(
        client
            .send_json("POST", "/api/v1/_test/memberships",
                       {{"login", "director@demo.velmo.test"}, {"company", "podem"}, {"roles", {"director"}}})
            .status,
        200);
    // No company is named here, so the server cannot know which one is meant. It answers 200 with
    // a list to choose from and no token, which means a client has to look at the body and not
    // just the status.
    const auto choice = client.send_json(
        "POST", "/api/v1/auth/login", {{"login", "director@demo.velmo.test"}, {"password", kDemoPassword}});
    ASSERT_EQ(choice.status, 200);
    const auto answer = choice.json();
    EXPECT_EQ(answer["requires_company_selection"], true);
    EXPECT_FALSE(answer.contains("access_token"));
    // Joining both names into one string ties each company to its own title, so swapped titles
    // would fail. The set makes the comparison independent of the order in which the server lists
    // them.
    std::set<std::string> companies;
    for (const auto& c : answer["companies"])
        companies.insert(c["schema_name"].get<std::string>() + "=" + c["company_name"].get<std::string>());
    EXPECT_EQ(companies, (std::set<std::string>{"demo=ООО «Лифт-Сервис Юг»", "podem=ООО «Подъем»"}));

    // The choice is made by signing in again with the `schema_name` value from the list as the
    // company.
    const auto in_podem = sign_in(client, "director@demo.velmo.test", kDemoPassword, "podem");
    EXPECT_EQ(in_podem.result["company"], "podem");
    EXPECT_EQ(client.get("/api/v1/users/me", in_podem.access).json()["companyName"], "ООО «Подъем»");
}

TEST_F(AuthTest, BearerTokensAreCheckedOnEveryCallOutsideAuth) {
    const auto me = sign_in(client, "mechanic1@demo.velmo.test");
    EXPECT_EQ(client.get("/api/v1/users/me", me.access).status, 200);

    // With the server's own secret the test can sign a token whose signature is valid, so its
    // refusal can come only from its dates.
    const auto secret = read_secret(server.data_dir());
    const auto claims = token_payload(me.access);
    auto expired_claims = claims;
    // Both dates move back so that the token stays well ordered: an `iat` of 10000 becomes 8000
    // with an `exp` of 9000, which is 1000 seconds before the real token was issued.
    expired_claims["iat"] = claims["iat"].get<std::int64_t>() - 2000;
    expired_claims["exp"] = claims["iat"].get<std::int64_t>() - 1000;
    const std::string expired = sign_token({{"alg", "HS256"}, {"typ", "JWT"}}, expired_claims, secret);

    struct Case {
        velmo::test::Headers headers;
        const char* code;
    };
    // The separate code for an expired token lets a client tell that a refresh may help. The other
    // rows share one code, including the `Basic` row, which carries a valid token under the wrong
    // scheme.
    for (const auto& c : std::vector<Case>{
             {{}, "auth/unauthorized"},
             {{{"Authorization", "Bearer"}}, "auth/unauthorized"},
             {{{"Authorization", "Bearer not.a.token"}}, "auth/unauthorized"},
             {{{"Authorization", "Basic " + me.access}}, "auth/unauthorized"},
             {{{"Authorization", "Bearer " + expired}}, "auth/token_expired"},
         }) {
        // Several endpoints are tried with the same headers, so a route that skips the check is
        // named by its path in the failure.
        for (const char* path :
             {"/api/v1/users/me", "/api/v1/users/me/capabilities", "/api/v1/company/consent"}) {
            const auto res = client.request("GET", path, "", c.headers);
            EXPECT_EQ(res.status, 401) << path;
            EXPECT_EQ(res.json()["code"], c.code) << path;
        }
    }
    // The token query parameter is for file links only.
    EXPECT_EQ(client.get("/api/v1/users/me?token=" + me.access).status, 401);
}

// This test starts its own server instead of using the fixture, because the access lifetime is set
// by a start-up argument.
TEST(AuthLifetime, AShortAccessLifetimeExpiresAndRefreshRenewsIt) {
    ServerProcess short_lived({"--access-ttl", "1"});
    HttpClient c(short_lived.port());
    const auto first = sign_in(c, "uk@demo.velmo.test");
    // The wait runs more than a full second past the 1-second lifetime, so rounding to whole
    // seconds cannot leave the token still valid.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    const auto expired = c.get("/api/v1/users/me", first.access);
    EXPECT_EQ(expired.status, 401);
    EXPECT_EQ(expired.json()["code"], "auth/token_expired");
    // The refresh is sent without a bearer header, so an expired access token does not stand in
    // its way.
    const auto renewed = c.send_json("POST", "/api/v1/auth/refresh", {{"refresh_token", first.refresh}});
    ASSERT_EQ(renewed.status, 200);
    // The renewed access token comes from the same server and its short lifetime, so it has to be
    // used at once; a pause before this line could make it expire too.
    EXPECT_EQ(c.get("/api/v1/users/me", renewed.json()["access_token"]).status, 200);
}

// The order of the calls is the point here: the first token gets a new pair, then the same pair
// again, and is refused only after the second token has been used.
TEST_F(AuthTest, RefreshRotatesTheTokenAndRefusesAReusedOne) {
    const auto first = sign_in(client, "admin@demo.velmo.test");
    const auto renewed = client.send_json("POST", "/api/v1/auth/refresh", {{"refresh_token", first.refresh}});
    ASSERT_EQ(renewed.status, 200) << renewed.body;
    const auto result = renewed.json();
    for (const char* field : {"access_token", "refresh_token", "user", "company", "scope"}) {
        EXPECT_TRUE(result.contains(field)) << field;
    }
    EXPECT_NE(result["refresh_token"], first.refresh);
    EXPECT_EQ(result["company"], "demo");
    EXPECT_EQ(result["user"]["id"], first.user_id);
    EXPECT_EQ(client.get("/api/v1/users/me", result["access_token"]).status, 200);

    // The same token again at once (its answer was lost on the way) gets the same new pair.
    const auto repeat = client.send_json("POST", "/api/v1/auth/refresh", {{"refresh_token", first.refresh}});
    ASSERT_EQ(repeat.status, 200);
    // Both tokens are compared to show that the repeat did not rotate again. A fresh pair here
    // would leave one refresh token with two different successors.
    EXPECT_EQ(repeat.json()["refresh_token"], result["refresh_token"]);
    EXPECT_EQ(repeat.json()["access_token"], result["access_token"]);
    // The rotated token still works once.
    const auto next =
        client.send_json("POST", "/api/v1/auth/refresh", {{"refresh_token", result["refresh_token"]}});
    // This call puts the successor to use. Without it the first token would still be inside the
    // repeat case above, and the refusal below would not follow.
    EXPECT_EQ(next.status, 200);
    // Once its successor is in use, the first token is a copy in other hands.
    const auto reused = client.send_json("POST", "/api/v1/auth/refresh", {{"refresh_token", first.refresh}});
    EXPECT_EQ(reused.status, 401);
    EXPECT_EQ(reused.json()["code"], "auth/refresh_token_reused");
    // A missing field and an unknown token both give 401 with the same code, unlike sign-in, where
    // a missing field is 400. The "reused" code stays apart for a token the server did issue and
    // has since replaced.
    for (const nlohmann::json& body :
         {nlohmann::json::object(), nlohmann::json{{"refresh_token", "made-up"}}}) {
        const auto refused = client.send_json("POST", "/api/v1/auth/refresh", body);
        EXPECT_EQ(refused.status, 401) << body;
        EXPECT_EQ(refused.json()["code"], "auth/invalid_refresh_token") << body;
    }
}

TEST_F(AuthTest, CapabilitiesFollowRolesAndTheirVersionGrows) {
    const auto admin = sign_in(client, "admin@demo.velmo.test");
    const auto mechanic = sign_in(client, "mechanic2@demo.velmo.test");
    // The snapshot is taken before the roles change, so that the version and permissions can be
    // compared with those read later.
    const auto before = client.get("/api/v1/users/me/capabilities", mechanic.access).json();
    EXPECT_EQ(before["performer_role_slugs"], nlohmann::json::array({"mechanic"}));
    const auto perms = before["perms"].get<std::vector<std::string>>();
    EXPECT_NE(std::find(perms.begin(), perms.end(), "tickets.action.complete"), perms.end());
    EXPECT_EQ(std::find(perms.begin(), perms.end(), "roles.manage"), perms.end());

    // A mechanic may not change roles; the administrator may.
    const std::string target = "/api/v1/users/" + std::to_string(mechanic.user_id) + "/roles";
    // The target is the mechanic's own account, so this also shows that people cannot raise their
    // own roles.
    const auto refused = client.send_json("PUT", target, {{"roles", {"admin"}}}, mechanic.access);
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.json()["code"], "forbidden");
    // The request names the complete new set, so `mechanic` is repeated to keep it next to the
    // added `dispatcher`.
    const auto changed =
        client.send_json("PUT", target, {{"roles", {"mechanic", "dispatcher"}}}, admin.access);
    ASSERT_EQ(changed.status, 200) << changed.body;
    // The roles were sent as mechanic, dispatcher and come back the other way round: the answer
    // does not keep the order of the request.
    EXPECT_EQ(changed.json()["availableRoles"], nlohmann::json::array({"dispatcher", "mechanic"}));

    // The mechanic's old access token is used without a new sign-in, so the capabilities must
    // follow the current roles and not those held when the token was issued.
    const auto after = client.get("/api/v1/users/me/capabilities", mechanic.access).json();
    EXPECT_GT(after["version"].get<int>(), before["version"].get<int>());
    const auto new_perms = after["perms"].get<std::vector<std::string>>();
    EXPECT_NE(std::find(new_perms.begin(), new_perms.end(), "tickets.assign"), new_perms.end());

    struct Case {
        nlohmann::json body;
        int status;
        const char* code;
    };
    // An empty list and a bare string are badly formed fields, while a well-formed list with an
    // unknown name has its own code. The empty list is written as `json::array()` because plain
    // empty braces would make a null.
    for (const auto& c :
         std::vector<Case>{{{{"roles", nlohmann::json::array()}}, 400, "request/invalid_field"},
                           {{{"roles", {"pilot"}}}, 400, "users/unknown_role"},
                           {{{"roles", "admin"}}, 400, "request/invalid_field"}}) {
        const auto res = client.send_json("PUT", target, c.body, admin.access);
        EXPECT_EQ(res.status, c.status) << c.body;
        EXPECT_EQ(res.json()["code"], c.code) << c.body;
    }
    // The only administrator keeps the role.
    const auto last = client.send_json("PUT", "/api/v1/users/" + std::to_string(admin.user_id) + "/roles",
                                       {{"roles", {"director"}}}, admin.access);
    // The answer is 409 and not 400 or 403: the request is well formed and the caller may change
    // roles, but the result would leave the company without an administrator.
    EXPECT_EQ(last.status, 409);
    EXPECT_EQ(last.json()["code"], "users/last_admin");
}

TEST_F(AuthTest, ConsentIsAskedUntilAccepted) {
    const auto me = sign_in(client, "director@demo.velmo.test");
    // The demo director starts with consent given, so the test has to withdraw it through the
    // membership endpoint before there is something to accept.
    EXPECT_EQ(client.get("/api/v1/company/consent", me.access).json()["needs_pdn"], false);
    ASSERT_EQ(
        client
            .send_json("POST", "/api/v1/_test/memberships",
                       {{"login", "director@demo.velmo.test"}, {"company", "demo"}, {"pdnAccepted", false}})
            .status,
        200);
    const auto needed = client.get("/api/v1/company/consent", me.access).json();
    EXPECT_EQ(needed["needs_pdn"], true);
    // The service offer (for the company) and the personal-data policy (for the person).
    ASSERT_EQ(needed["documents"].size(), 2u);
    // The position matters: the policy is expected second. The size is asserted first because
    // reading past the end of a constant JSON array is undefined.
    EXPECT_EQ(needed["documents"][1]["doc_type"], "pdn_policy");
    // This checks presence alone, so a field holding null passes; a client can rely on the key
    // being there, not on it having a value.
    for (const char* field : {"doc_type", "title", "url", "version", "bound", "pending_version",
                              "pending_accepted", "pending_effective_from"}) {
        EXPECT_TRUE(needed["documents"][1].contains(field)) << field;
    }
    // The body is empty, so the person and the company are known from the token.
    const auto accepted =
        client.send_json("POST", "/api/v1/company/accept-pdn", nlohmann::json::object(), me.access);
    ASSERT_EQ(accepted.status, 200);
    EXPECT_EQ(accepted.json()["needs_pdn"], false);
    // Asking again shows that the consent was stored and not merely echoed in the answer.
    EXPECT_EQ(client.get("/api/v1/company/consent", me.access).json()["needs_pdn"], false);
}

TEST_F(AuthTest, ChangingThePasswordChecksTheCurrentOneAndTheNewOne) {
    ASSERT_EQ(client
                  .send_json("POST", "/api/v1/_test/users",
                             {{"login", "mechanic1@demo.velmo.test"}, {"passwordChangeRequired", true}})
                  .status,
              204);
    // The flag does not block signing in; it is reported to the client, and the token received
    // here is enough to change the password.
    const auto me = sign_in(client, "mechanic1@demo.velmo.test");
    EXPECT_EQ(me.result["user"]["passwordChangeRequired"], true);
    const std::string path = "/api/v1/users/me/change-password";
    struct Case {
        nlohmann::json body;
        const char* code;
        const char* reason;
    };
    // Each row breaks one rule. The first uses the very password accepted later, so only the wrong
    // current one can be to blame. "x-mechanic1-x" is long enough but holds the part of the login
    // before the @ sign.
    for (const auto& c : std::vector<Case>{
             {{{"oldPassword", "wrong-one"}, {"newPassword", "Новый-пароль-1"}},
              "invalid_current_password",
              ""},
             {{{"oldPassword", kDemoPassword}, {"newPassword", "12345"}}, "auth/weak_password", "too_short"},
             {{{"oldPassword", kDemoPassword}, {"newPassword", "qwerty123"}},
              "auth/weak_password",
              "too_common"},
             {{{"oldPassword", kDemoPassword}, {"newPassword", "x-mechanic1-x"}},
              "auth/weak_password",
              "contains_login"},
             {{{"oldPassword", kDemoPassword}, {"newPassword", kDemoPassword}},
              "auth/password_unchanged",
              ""},
         }) {
        const auto res = client.send_json("POST", path, c.body, me.access);
        EXPECT_EQ(res.status, 400) << c.body;
        EXPECT_EQ(res.json()["code"], c.code) << c.body;
        // A missing `reason` reads as an empty string, so one line covers both the weak passwords
        // and the refusals that give no reason.
        EXPECT_EQ(res.json().value("reason", ""), c.reason) << c.body;
    }
    // The demo password is still accepted as the current one, which also shows that the refused
    // attempts changed nothing.
    const auto ok = client.send_json(
        "POST", path, {{"oldPassword", kDemoPassword}, {"newPassword", "Новый-пароль-1"}}, me.access);
    EXPECT_EQ(ok.status, 204);
    // The access token issued before the change keeps working, and the flag set at the start of
    // the test has been cleared.
    EXPECT_EQ(client.get("/api/v1/users/me", me.access).json()["passwordChangeRequired"], false);
    EXPECT_EQ(client
                  .send_json("POST", "/api/v1/auth/login",
                             {{"login", "mechanic1@demo.velmo.test"}, {"password", kDemoPassword}})
                  .status,
              401);
    sign_in(client, "mechanic1@demo.velmo.test", "Новый-пароль-1");

    // The person is told by e-mail, which lands in the outbox folder.
    int notices = 0;
    // Messages to other people may lie here too, so notices are counted by recipient and kind,
    // while the search for the new password covers every message. Each file must be valid JSON, or
    // the parse throws.
    for (const auto& entry : std::filesystem::directory_iterator(server.data_dir() / "outbox")) {
        std::ifstream in(entry.path());
        const auto message = nlohmann::json::parse(in);
        if (message["to"] == "mechanic1@demo.velmo.test" && message["kind"] == "password-changed") ++notices;
        EXPECT_EQ(message["text"].get<std::string>().find("Новый-пароль-1"), std::string::npos);
    }
    // Exactly one notice is expected: the five refused attempts send none and the accepted change
    // sends one.
    EXPECT_EQ(notices, 1);
}

TEST_F(AuthTest, ASuspendedCompanyAnswersItsPeople403) {
    // Both people sign in before the suspension, so their tokens are good and a refusal can come
    // only from the state of the company.
    const auto admin = sign_in(client, "admin@demo.velmo.test");
    const auto other = sign_in(client, "admin@podem.velmo.test");
    ASSERT_EQ(
        client.send_json("POST", "/api/v1/_test/companies/demo/status", {{"status", "suspended"}}).status,
        204);
    for (const char* path :
         {"/api/v1/users/me", "/api/v1/users/me/capabilities", "/api/v1/company/consent"}) {
        const auto res = client.get(path, admin.access);
        EXPECT_EQ(res.status, 403) << path;
        EXPECT_EQ(res.json()["code"], "tenant_suspended") << path;
    }
    // The suspension must stay within its company: a person from another one is served as before.
    EXPECT_EQ(client.get("/api/v1/users/me", other.access).status, 200);
    // Signing in still works and says so, so the cabinet can show the suspension.
    EXPECT_EQ(sign_in(client, "dispatcher@demo.velmo.test").result["scope"], "support");

    ASSERT_EQ(client.send_json("POST", "/api/v1/_test/companies/demo/status", {{"status", "active"}}).status,
              204);
    // The token from before the suspension works again without a new sign-in, so suspending a
    // company blocks its tokens but does not cancel them.
    EXPECT_EQ(client.get("/api/v1/users/me", admin.access).status, 200);
}

TEST_F(AuthTest, TheProfileCanBeEditedWithinLimits) {
    const auto me = sign_in(client, "dispatcher@demo.velmo.test");
    // The spaces around the name are cut off, while the phone comes back just as it was typed.
    const auto ok =
        client.send_json("PATCH", "/api/v1/users/me",
                         {{"name", "  Марина Ковалёва "}, {"phone", "+7 (900) 123-45-67"}}, me.access);
    ASSERT_EQ(ok.status, 200) << ok.body;
    EXPECT_EQ(ok.json()["name"], "Марина Ковалёва");
    EXPECT_EQ(ok.json()["phone"], "+7 (900) 123-45-67");
    EXPECT_EQ(client.get("/api/v1/users/me", me.access).json()["name"], "Марина Ковалёва");

    // Each body breaks a single field: an empty name, one of 151 letters, a number in place of
    // text, a phone without digits, and a file link whose key is unknown.
    for (const nlohmann::json& body :
         std::vector<nlohmann::json>{{{"name", ""}},
                                     {{"name", std::string(151, 'a')}},
                                     {{"name", 5}},
                                     {{"phone", "call me"}},
                                     {{"avatarUrl", "/api/v1/files/unknownkey"}}}) {
        const auto res = client.send_json("PATCH", "/api/v1/users/me", body, me.access);
        EXPECT_EQ(res.status, 400) << body;
        EXPECT_EQ(res.json()["code"], "request/invalid_field") << body;
    }
    // The name is still the one saved above, so none of the refused edits left a partial change.
    EXPECT_EQ(client.get("/api/v1/users/me", me.access).json()["name"], "Марина Ковалёва");
}
