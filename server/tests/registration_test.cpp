// Registering accounts and companies, setting a password from a link, and joining a team by its link,
// against the running server.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "support/api.h"
#include "support/outbox.h"

using namespace velmo::test;

namespace {

// Drives account registration, company creation, password links, invitations and team links over
// HTTP and checks the status and error code of the answers. Emailed codes and link tokens are read
// from the server's outgoing mail in its data folder, through last_match and code_for. The
// fixture's post checks the status and hands back the body, and error_of and register_account are
// built on it. The order of calls inside a test often matters, because codes, tokens and request
// limits are used up as it goes.
const std::string kAdmin = "admin@demo.velmo.test";
const std::string kMechanic = "mechanic1@demo.velmo.test";
const std::string kNoCompany = "nocompany@velmo.test";

// Takes the last mail in the list for `to` and returns the first capture group of `pattern`, so
// the pattern needs a group. No mail and no match both give an empty string, which is why callers
// check the size or emptiness before they rely on the result.
std::string last_match(const std::filesystem::path& data, const std::string& to, const std::string& pattern) {
    const auto mails = outbox_to(data, to);
    if (mails.empty()) return "";
    // The match result keeps iterators into this string, so it must be a named variable that lives
    // at least as long as `m`.
    const std::string text = mails.back()["text"];
    std::smatch m;
    return std::regex_search(text, m, std::regex(pattern)) ? std::string(m[1]) : "";
}

struct RegistrationTest : ApiTest {
    // Adds the API prefix to `path`, so callers pass only the part after /api/v1. A wrong status
    // is reported but does not stop the test, since a gtest ASSERT cannot be used in a function
    // that returns a value. An empty body, as with 204, becomes an empty object that callers can
    // still look into.
    nlohmann::json post(const std::string& path, const nlohmann::json& body, int status,
                        const std::string& token = "") {
        const auto res = client.send_json("POST", "/api/v1" + path, body, token);
        EXPECT_EQ(res.status, status) << path << " " << body << " -> " << res.body;
        return res.body.empty() ? nlohmann::json::object() : res.json();
    }
    // An answer without an "error" field gives an empty string, so a missing error shows up as a
    // plain mismatch in the caller's comparison and not as an exception.
    std::string error_of(const std::string& path, const nlohmann::json& body, int status) {
        return post(path, body, status).value("error", "");
    }
    // The word boundaries accept a run of exactly six digits: 123456 matches, while 12345678 does
    // not yield its first six. It reads the last mail to the address, so call it before another
    // mail goes there.
    std::string code_for(const std::string& email) {
        return last_match(server.data_dir(), email, "\\b(\\d{6})\\b");
    }
    // An account registered through the API; the password is the demo one.
    void register_account(const std::string& email, const std::string& password = kDemoPassword) {
        // The code must be mailed before the next statement, because code_for reads the mail while
        // the second request's body is being built. Calling this twice for one address fails at
        // the second registration in any case, as the address is then taken.
        post("/auth/register/send-code", {{"email", email}}, 204);
        post("/auth/register",
             {{"email", email}, {"password", password}, {"code", code_for(email)}, {"name", "Новый Человек"}},
             201);
    }
    // A body with no requisites, for an account that has the demo password. Tests copy it and
    // spoil one field at a time, so that each refusal can have only one cause.
    nlohmann::json company_body(const std::string& login, const std::string& inn) {
        return {{"login", login},
                {"password", kDemoPassword},
                {"full_name", "Новый Руководитель"},
                {"company_name", "ООО «Тест»"},
                {"inn", inn},
                {"head_full_name", ""}};
    }
};

}  // namespace

TEST_F(RegistrationTest, AnAccountIsRegisteredWithAnEmailedCodeAndItsPasswordWithinTheLimits) {
    const std::string email = "new.person@mail.velmo.test";
    post("/auth/register/check-email", {{"email", email}}, 204);
    post("/auth/register/send-code", {{"email", email}}, 204);
    const std::string code = code_for(email);
    ASSERT_EQ(code.size(), 6u);
    // Every attempt sends the same code and differs only in the password, so the refusals below
    // depend on the password alone.
    const auto attempt = [&](const std::string& password, int status) {
        return post("/auth/register",
                    {{"email", email}, {"password", password}, {"code", code}, {"name", "Ника"}}, status);
    };
    // Bytes, not characters: 37 Cyrillic letters are 74 bytes.
    std::string long_password;
    // Each letter takes two bytes in UTF-8. 36 of them would be exactly 72 bytes and fit, so 37 is
    // the smallest count that goes over the limit while staying far below 72 characters.
    for (int i = 0; i < 37; ++i) long_password += "ё";
    for (const auto& [password, reason] :
         std::vector<std::pair<std::string, std::string>>{{"12345", "too_short"},
                                                          {std::string(73, 'x'), "too_long"},
                                                          {long_password, "too_long"},
                                                          {"qwerty", "too_common"},
                                                          {"new.person-1", "contains_login"}}) {
        // The expected reasons follow from the values: five characters, 73 bytes, 74 bytes, a
        // common password, and "new.person", the part of the address before the @, inside
        // "new.person-1".
        const auto refused = attempt(password, 400);
        EXPECT_EQ(refused["error"], "auth/weak_password") << password;
        EXPECT_EQ(refused["reason"], reason) << password;
    }
    // Refused passwords did not spend the code; 72 bytes pass.
    attempt(std::string(72, 'x'), 201);
    // The same call answered 204 at the start of the test; the registration in between is what
    // turns it into 409.
    EXPECT_EQ(error_of("/auth/register/check-email", {{"email", email}}, 409), "auth/email_taken");
    // Signed in, but no company yet.
    EXPECT_EQ(error_of("/auth/login", {{"login", email}, {"password", std::string(72, 'x')}}, 403),
              "auth/no_company");
}

TEST_F(RegistrationTest, CodesAndAddressChecksAreLimitedPerAddressAndPerClient) {
    // check-email tells whether an account exists, so it is throttled per address.
    for (int i = 0; i < 5; ++i) post("/auth/register/check-email", {{"email", kAdmin}}, 409);
    // The sixth call for this address. It is refused but still counts for the client, which the
    // sum for the client limit below relies on.
    EXPECT_EQ(error_of("/auth/register/check-email", {{"email", kAdmin}}, 429), "auth/too_many_requests");
    // ... and per client, over many addresses (20 calls in ten minutes, the refused ones included).
    for (int i = 0; i < 14; ++i)
        post("/auth/register/check-email", {{"email", "p" + std::to_string(i) + "@x.test"}}, 204);
    // This address has not been used before, so only the client's total can refuse it: 5 answered,
    // 1 refused and 14 over other addresses make 20, and this is call 21.
    EXPECT_EQ(error_of("/auth/register/check-email", {{"email", "one.more@x.test"}}, 429),
              "auth/too_many_requests");

    // Codes go to any address, one a minute per address, and a bounded number per client.
    EXPECT_EQ(error_of("/auth/register/send-code", {{"email", "bad address@x"}}, 400), "auth/invalid_email");
    // The first code is asked for on the sign-in route and the second on the registration route,
    // which shows that both share one resend interval per address.
    post("/auth/login/request-code", {{"email", "c0@x.test"}}, 204);
    EXPECT_EQ(error_of("/auth/register/send-code", {{"email", "c0@x.test"}}, 429),
              "auth/code_resend_too_soon");
    // With c0 above, c1 to c29 bring the client to 30 codes sent. The next request uses a fresh
    // address and the other route, so the refusal comes from a client total that covers both
    // routes.
    for (int i = 1; i < 30; ++i)
        post("/auth/register/send-code", {{"email", "c" + std::to_string(i) + "@x.test"}}, 204);
    EXPECT_EQ(error_of("/auth/login/request-code", {{"email", "c30@x.test"}}, 429), "auth/too_many_requests");
    // The refusal comes before any mail is written: the last accepted address has one mail and the
    // refused one has none.
    EXPECT_EQ(outbox_to(server.data_dir(), "c29@x.test").size(), 1u);
    EXPECT_TRUE(outbox_to(server.data_dir(), "c30@x.test").empty());
}

// Starts its own server because the setting is given on the command line and the shared fixture
// runs with registration on.
TEST(RegistrationOff, MethodsSayOffAndTheRoutesRefuse) {
    ServerProcess server({"--registration", "off"});
    HttpClient client(server.port());
    const auto methods = client.get("/api/v1/auth/methods").json();
    EXPECT_EQ(methods["companyCreation"], false);
    EXPECT_EQ(methods["emailRegistration"], false);
    // The body holds only an email, too little for two of these routes. Getting 501 from all four
    // shows that the switch is checked before the fields are.
    for (const char* path : {"/auth/register/check-email", "/auth/register/send-code", "/auth/register",
                             "/auth/create-company"}) {
        const auto res = client.send_json("POST", std::string("/api/v1") + path, {{"email", "a@b.test"}});
        EXPECT_EQ(res.status, 501) << path;
        EXPECT_EQ(res.json()["error"], "auth/feature_unavailable") << path;
    }
    EXPECT_EQ(client.get("/api/v1/auth/company/requisites?inn=7714000017").status, 501);
}

TEST_F(RegistrationTest, RequisitesAreLookedUpByAValidInn) {
    const auto found = client.get("/api/v1/auth/company/requisites?inn=7714000017");
    ASSERT_EQ(found.status, 200);
    EXPECT_EQ(found.json()["short_name"], "ООО «Лифт-Контроль»");
    EXPECT_EQ(found.json()["status"], "ACTIVE");
    EXPECT_FALSE(found.json()["legal_address"].is_null());
    EXPECT_TRUE(
        client.get("/api/v1/auth/company/requisites?inn=5408000020").json()["legal_address"].is_null());
    EXPECT_EQ(client.get("/api/v1/auth/company/requisites?inn=2310000035").json()["status"], "LIQUIDATED");
    // Eleven digits, eight digits, ten characters with a letter among them, and nothing at all:
    // all are refused for their form, before any lookup result matters.
    for (const char* inn : {"77140000170", "77140000", "771400001x", ""}) {
        const auto res = client.get(std::string("/api/v1/auth/company/requisites?inn=") + inn);
        EXPECT_EQ(res.status, 400) << inn;
        EXPECT_EQ(res.json()["error"], "selfserve/inn_required") << inn;
    }
    // Ten digits are well formed, so this passes the form check and fails in the lookup, with a
    // different code from the malformed values above.
    EXPECT_EQ(client.get("/api/v1/auth/company/requisites?inn=1234567890").json()["error"],
              "selfserve/requisites_not_found");
}

TEST_F(RegistrationTest, ACompanyIsCreatedOnceForItsInnWithRequisitesOfThatInnOnly) {
    const std::string owner = "owner@mail.velmo.test";
    register_account(owner);
    // This body is kept through all the refusals and used again for the successful call at the
    // end; only its requisites change.
    auto body = company_body(owner, "7714000017");
    // Requisites looked up for another INN are refused by the server itself.
    body["requisites"] =
        nlohmann::json::parse(client.get("/api/v1/auth/company/requisites?inn=5408000020").body);
    // The body names 7714000017 while the requisites belong to 5408000020. Each of the two is
    // valid alone, so only the mismatch can be refused.
    EXPECT_EQ(error_of("/auth/create-company", body, 400), "selfserve/requisites_invalid");
    // A liquidated company gets the same code as a malformed INN, so the code alone does not tell
    // a client which of the two it was.
    EXPECT_EQ(error_of("/auth/create-company", company_body(owner, "2310000035"), 400),
              "selfserve/inn_required")
        << "a liquidated company";
    EXPECT_EQ(error_of("/auth/create-company", company_body(owner, "6164000011"), 409),
              "selfserve/company_exists")
        << "the demo company's INN";
    EXPECT_EQ(error_of("/auth/create-company", company_body(owner, "77140000170"), 400),
              "selfserve/inn_required");
    auto wrong = company_body(owner, "7714000017");
    wrong["password"] = "not-the-password";
    EXPECT_EQ(error_of("/auth/create-company", wrong, 401), "auth/invalid_credentials");
    // The INN is still free and the password is the demo one, so the refusal can only come from
    // this account already being in a company.
    EXPECT_EQ(error_of("/auth/create-company", company_body(kAdmin, "7714000017"), 409),
              "auth/already_has_company");

    body["requisites"] =
        nlohmann::json::parse(client.get("/api/v1/auth/company/requisites?inn=7714000017").body);
    // Six refused calls came before this one, more than the five creations that the daily limit
    // test sees accepted, so refusals do not use up that limit. They did not reserve the INN
    // either.
    const auto result = post("/auth/create-company", body, 200);
    EXPECT_EQ(result["company_name"], "ООО «Тест»");
    const std::string token = result["access_token"];
    const auto me = client.get("/api/v1/users/me", token).json();
    EXPECT_EQ(me["name"], "Новый Руководитель");
    EXPECT_EQ(me["availableRoles"], nlohmann::json::array({"admin"}));

    const std::string second = "second@mail.velmo.test";
    register_account(second);
    // The second account is new and has no company, and the same INN was accepted a moment ago, so
    // the conflict comes from the company just created.
    EXPECT_EQ(error_of("/auth/create-company", company_body(second, "7714000017"), 409),
              "selfserve/company_exists");
}

TEST_F(RegistrationTest, CompanyCreationIsLimitedPerClientAndDay) {
    // Six INNs for six separate accounts: neither a taken INN nor an account with a company can
    // cause a refusal, which leaves the count. Indexes 0 to 4 must pass and index 5 must get 429.
    const std::vector<std::string> inns{"1000000001", "1000000002", "1000000003",
                                        "1000000004", "1000000005", "1000000006"};
    for (std::size_t i = 0; i < inns.size(); ++i) {
        const std::string email = "limit" + std::to_string(i) + "@mail.velmo.test";
        register_account(email);
        const bool over = i == inns.size() - 1;
        const auto res = post("/auth/create-company", company_body(email, inns[i]), over ? 429 : 200);
        if (over) {
            EXPECT_EQ(res["error"], "selfserve/daily_limit");
        }
    }
}

TEST_F(RegistrationTest, ACodeSpentBySignInWithoutCompanyCreatesOneCompanyOnce) {
    post("/auth/login/request-code", {{"email", kNoCompany}}, 204);
    const std::string code = code_for(kNoCompany);
    // 403 and not 400: the code itself was right and is spent here, but the account has no company
    // to sign in to. What remains is a grant to create one with the same code.
    EXPECT_EQ(error_of("/auth/login/verify-code", {{"email", kNoCompany}, {"code", code}}, 403),
              "auth/no_company");
    // The grant serves company creation only: signing in with the code again is refused.
    EXPECT_EQ(error_of("/auth/login/verify-code", {{"email", kNoCompany}, {"code", code}}, 400),
              "auth/invalid_code");

    nlohmann::json body = {{"email", kNoCompany},
                           {"email_code", "000000"},
                           {"full_name", "Татьяна Белова"},
                           {"company_name", "ООО «Белова»"},
                           {"inn", "5408000020"}};
    // The mailed code could by chance be the wrong value chosen above; swapping it keeps the next
    // check a real mismatch.
    if (code == "000000") body["email_code"] = "111111";
    // The wrong guess must leave the grant in place, because the correct code is accepted right
    // after it.
    EXPECT_EQ(error_of("/auth/create-company", body, 400), "auth/invalid_code");
    body["email_code"] = code;
    // The body has neither login nor password; the email and its code take their place.
    const auto created = post("/auth/create-company", body, 200);
    EXPECT_FALSE(created["access_token"].get<std::string>().empty());
    // Once.
    body["inn"] = "771400001234";
    // The INN was changed first, so the refusal is about the used code and not about a company
    // that already exists.
    EXPECT_EQ(error_of("/auth/create-company", body, 400), "auth/invalid_code");
}

TEST_F(RegistrationTest, AResetLinkSetsThePasswordOnceAndEndsEverySession) {
    const auto before = sign_in(client, kMechanic);
    // Opened with the old access token before the reset, so that the test can watch the server
    // close a connection that is already live.
    auto socket = LiveClient::connect(server.port(), {"bearer", before.access});
    ASSERT_NE(socket, nullptr);
    post("/auth/forgot-password", {{"email", kMechanic}}, 204);
    // The capture stops at the first character outside the URL-safe alphabet, so text after the
    // link does not end up in the token.
    const std::string token = last_match(server.data_dir(), kMechanic, "token=([A-Za-z0-9_-]+)");
    ASSERT_FALSE(token.empty());

    // This refusal and the next one use the real token and must not spend it, since the successful
    // reset below needs it.
    const auto weak = post("/auth/reset-password", {{"token", token}, {"newPassword", "12345"}}, 400);
    EXPECT_EQ(weak["error"], "auth/weak_password");
    EXPECT_EQ(weak["reason"], "too_short");
    EXPECT_EQ(post("/auth/reset-password", {{"token", token}, {"newPassword", std::string(73, 'z')}},
                   400)["reason"],
              "too_long");
    EXPECT_EQ(client.get("/api/v1/users/me", before.access).status, 200)
        << "a refused password changes nothing";

    EXPECT_EQ(
        post("/auth/reset-password", {{"token", token}, {"newPassword", "новый-пароль-7"}}, 200)["email"],
        kMechanic);
    // The old session is tested in three ways: its open socket, its access token and its refresh
    // token. Each could outlive the reset on its own, so one check would not cover the others.
    EXPECT_TRUE(socket->closed_by_server());
    EXPECT_EQ(client.get("/api/v1/users/me", before.access).status, 401);
    EXPECT_EQ(client.send_json("POST", "/api/v1/auth/refresh", {{"refresh_token", before.refresh}}).status,
              401);
    sign_in(client, kMechanic, "новый-пароль-7");
    // The password sent here is a new, acceptable one, so the refusal can only be about the token
    // having been used.
    EXPECT_EQ(error_of("/auth/reset-password", {{"token", token}, {"newPassword", "еще-пароль-8"}}, 400),
              "auth/invalid_token");
    EXPECT_EQ(error_of("/auth/reset-password", {{"token", ""}, {"newPassword", "еще-пароль-8"}}, 400),
              "auth/invalid_token");
}

TEST_F(RegistrationTest, AnInvitationMailsALinkThatSetsThePasswordAndMakesAMember) {
    const auto admin = sign_in(client, kAdmin);
    const auto mechanic = sign_in(client, kMechanic);
    // The address is in mixed case on purpose: the mail and the later sign-in are looked up in
    // lower case, so the test fails if the server keeps the spelling it was given.
    const nlohmann::json invite = {
        {"email", "Invited@Mail.Velmo.Test"}, {"full_name", "Инна Приглашенная"}, {"roles", {"dispatcher"}}};
    EXPECT_EQ(client.send_json("POST", "/api/v1/users/invite", invite, mechanic.access).status, 403);
    const auto answer = post("/users/invite", invite, 200, admin.access);
    EXPECT_EQ(answer["existing"], false);
    EXPECT_EQ(answer["email_sent"], true);
    const std::string email = "invited@mail.velmo.test";
    // The question mark is escaped for the regex. Unescaped, it would make the slash before it
    // optional and the pattern would not match a link with a query string.
    const std::string token =
        last_match(server.data_dir(), email, "/accept-invite/\\?token=([A-Za-z0-9_-]+)");
    ASSERT_FALSE(token.empty());
    // Not a member until the password is set.
    EXPECT_EQ(client.send_json("POST", "/api/v1/auth/login", {{"login", email}, {"password", "x"}}).status,
              401);

    // The invitation's token is redeemed on the same route as a password reset; the answer names
    // the invited address.
    EXPECT_EQ(post("/auth/reset-password", {{"token", token}, {"newPassword", "приглашен-9"}}, 200)["email"],
              email);
    const auto joined = sign_in(client, email, "приглашен-9");
    EXPECT_EQ(joined.result["company"], "demo");
    EXPECT_EQ(client.get("/api/v1/users/me", joined.access).json()["availableRoles"],
              nlohmann::json::array({"dispatcher"}));
    EXPECT_EQ(error_of("/auth/reset-password", {{"token", token}, {"newPassword", "приглашен-10"}}, 400),
              "auth/invalid_token");

    // An existing account is added at once; an administrator role needs the right to manage roles.
    EXPECT_EQ(post("/users/invite", {{"email", kNoCompany}, {"roles", {"mechanic"}}}, 200,
                   admin.access)["existing"],
              true);
    // The account joined with the call before this one, so the identical invitation now meets an
    // existing member.
    EXPECT_EQ(
        post("/users/invite", {{"email", kNoCompany}, {"roles", {"mechanic"}}}, 409, admin.access)["error"],
        "users/already_member");
    // The director may not grant the administrator role. The invited address is new, so membership
    // cannot be the reason for the refusal.
    const auto director = sign_in(client, "director@demo.velmo.test");
    EXPECT_EQ(post("/users/invite", {{"email", "boss@x.test"}, {"roles", {"admin"}}}, 403,
                   director.access)["error"],
              "admin_only");
}

TEST_F(RegistrationTest, TheTeamLinkGrantsOnlyOrdinaryRolesAndIsManagedByManagers) {
    const auto admin = sign_in(client, kAdmin);
    const auto mechanic = sign_in(client, kMechanic);
    EXPECT_EQ(client.get("/api/v1/company/team-link", mechanic.access).status, 403);
    const auto seeded = client.get("/api/v1/company/team-link", admin.access).json();
    EXPECT_EQ(seeded["enabled"], true);
    EXPECT_EQ(seeded["role"], "mechanic");
    const std::string old_token = seeded["token"];

    for (const char* role : {"admin", "director"}) {
        EXPECT_EQ(post("/company/team-link/rotate", {{"role", role}}, 400, admin.access)["error"],
                  "team_link/role_not_allowed")
            << role;
    }
    const auto rotated = post("/company/team-link/rotate", {{"role", "dispatcher"}}, 200, admin.access);
    // Rotation replaces the token and the role together: the old token is unknown from then on,
    // and the preview of the new one shows the new role.
    EXPECT_NE(rotated["token"], old_token);
    EXPECT_EQ(error_of("/auth/company/team-link/preview", {{"token", old_token}}, 404), "unknown_code");
    const auto preview = post("/auth/company/team-link/preview", {{"token", rotated["token"]}}, 200);
    EXPECT_EQ(preview["company"], "ООО «Лифт-Сервис Юг»");
    EXPECT_EQ(preview["role_name"], "Диспетчер");

    const auto off =
        client.send_json("DELETE", "/api/v1/company/team-link", nlohmann::json::object(), admin.access);
    // Switching the link off leaves its token unchanged, yet the preview answers with the same
    // code as for a token that never existed.
    EXPECT_EQ(off.json()["enabled"], false);
    EXPECT_EQ(error_of("/auth/company/team-link/preview", {{"token", rotated["token"]}}, 404),
              "unknown_code");

    // The second company's seeded link is switched off; its join requests are its own.
    const auto podem = sign_in(client, "admin@podem.velmo.test");
    const auto podem_link = client.get("/api/v1/company/team-link", podem.access).json();
    EXPECT_EQ(podem_link["enabled"], false);
    EXPECT_EQ(error_of("/auth/company/team-link/preview", {{"token", podem_link["token"]}}, 404),
              "unknown_code");
    EXPECT_EQ(client.get("/api/v1/company/join-requests", podem.access).json()["requests"].size(), 0u);
    const auto requests = client.get("/api/v1/company/join-requests", admin.access).json()["requests"];
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["full_name"], "Кирилл Мельников");
}

TEST_F(RegistrationTest, JoiningByLinkChecksTheCodeWhichTheFollowingSignInSpends) {
    const auto admin = sign_in(client, kAdmin);
    const std::string link = client.get("/api/v1/company/team-link", admin.access).json()["token"];
    const std::string email = "brand.new@mail.velmo.test";
    post("/auth/login/request-code", {{"email", email}}, 204);
    const std::string code = code_for(email);
    ASSERT_EQ(code.size(), 6u);
    // Starts with a code that is certain to differ from the mailed one, even if that happens to be
    // 000000.
    nlohmann::json join = {{"token", link},
                           {"email", email},
                           {"email_code", code == "000000" ? "111111" : "000000"},
                           {"full_name", "Глеб Новиков"}};
    EXPECT_EQ(error_of("/auth/company/team-link/join", join, 400), "auth/invalid_code");
    join["email_code"] = code;
    join["token"] = "not-a-link";
    // The code is now right and the link wrong. Neither this refusal nor the one before may spend
    // the code, as the next call joins with it.
    EXPECT_EQ(error_of("/auth/company/team-link/join", join, 404), "unknown_code");
    join["token"] = link;
    EXPECT_EQ(post("/auth/company/team-link/join", join, 200)["company"], "demo");
    // Again within the visit: the member stays a member.
    post("/auth/company/team-link/join", join, 200);

    // Works with the code already used for joining, because joining only checks it. This sign-in
    // spends it, and the two calls after it are refused for that reason.
    const auto signed_in =
        post("/auth/login/verify-code", {{"email", email}, {"code", code}, {"company", "demo"}}, 200);
    const auto me = client.get("/api/v1/users/me", signed_in["access_token"]).json();
    EXPECT_EQ(me["name"], "Глеб Новиков");
    // The role comes from the link, which is seeded for mechanics; the join request did not name
    // one.
    EXPECT_EQ(me["availableRoles"], nlohmann::json::array({"mechanic"}));
    EXPECT_EQ(error_of("/auth/login/verify-code", {{"email", email}, {"code", code}}, 400),
              "auth/invalid_code");
    EXPECT_EQ(error_of("/auth/company/team-link/join", join, 400), "auth/invalid_code")
        << "the code is spent";

    // The service's own operators are never members of a company.
    post("/auth/login/request-code", {{"email", "ops@velmo.test"}}, 204);
    join["email"] = "ops@velmo.test";
    join["email_code"] = code_for("ops@velmo.test");
    // The link and the freshly mailed code are both valid, so the refusal is about the account
    // itself.
    EXPECT_EQ(error_of("/auth/company/team-link/join", join, 403), "platform_operator");
}
