// Signing in against the running server: e-mailed codes, the second factor, the additional password, the
// company choice, reset links, phone approvals, staff operators and the stand-ins of outside providers.
#include <gtest/gtest.h>
#include <sodium.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "common/encoding.h"
#include "signin/totp.h"
#include "store/sqlite_database.h"
#include "support/api.h"
#include "support/outbox.h"

using namespace velmo::test;
using velmo::signin::base32_decode;
using velmo::signin::base32_upper;
using velmo::signin::totp_code;
using velmo::signin::totp_match;

namespace {

const std::string kManager = "manager@demo.velmo.test";    // in two companies
const std::string kChief = "chief@demo.velmo.test";        // authenticator application
const std::string kEngineer = "engineer@demo.velmo.test";  // additional password
const std::string kAdmin = "admin@demo.velmo.test";

// Returns the first capture group, not the whole match, so a pattern needs parentheses around the
// wanted part. No match gives an empty string.
std::string first_match(const std::string& text, const std::string& pattern) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(pattern))) return "";
    return m[1];
}

// Posts under /api/v1 and checks the status without stopping the test. An empty body, as with 204,
// becomes an empty object, so callers can look up "error" without parsing nothing.
nlohmann::json post(HttpClient& client, const std::string& path, const nlohmann::json& body, int status) {
    const auto res = client.send_json("POST", "/api/v1" + path, body);
    EXPECT_EQ(res.status, status) << path << " " << body << " -> " << res.body;
    return res.body.empty() ? nlohmann::json::object() : res.json();
}

// The secret is held as raw decoded bytes, ready for totp_code; the recovery codes stay as printed
// in the mail, in mail order.
struct Enrolment {
    std::string secret;
    std::vector<std::string> recovery;
};

// Recovers the chief's second factor from the mail in the outbox. It expects exactly one mail to
// that address, so call it before anything else writes to the chief.
Enrolment chief_enrolment(const std::filesystem::path& data) {
    const auto mails = outbox_to(data, kChief);
    EXPECT_EQ(mails.size(), 1u);
    const std::string text = mails.at(0)["text"];
    Enrolment e{*base32_decode(first_match(text, "secret=([A-Z2-7]+)")), {}};
    // Two lower-case groups of four joined by a hyphen. The secret is matched in upper case, so it
    // cannot be taken for a recovery code. The regex is a named variable because the iterator
    // keeps a pointer to it.
    const std::regex code("\\b([a-z2-7]{4}-[a-z2-7]{4})\\b");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), code); it != std::sregex_iterator(); ++it)
        e.recovery.push_back((*it)[1]);
    return e;
}

// Wall-clock seconds since the Unix epoch; divided by 30 this gives the step number that totp_code
// takes.
std::int64_t unix_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

TEST(Totp, MatchesTheRfc6238ExamplesAndTakesOneStepOfDrift) {
    // The RFC's ASCII secret, used as raw bytes and not as base32.
    const std::string secret = "12345678901234567890";
    // RFC 6238, appendix B (SHA-1), last six of the eight digits.
    EXPECT_EQ(totp_code(secret, 59 / 30), "287082");
    // The second argument is a step number, not a time: 1111111109 / 30 is 37037036 in integer
    // division.
    EXPECT_EQ(totp_code(secret, 1111111109 / 30), "081804");
    // The code is text so that leading zeros survive; as a number, 005924 would lose two digits.
    EXPECT_EQ(totp_code(secret, 1234567890 / 30), "005924");
    EXPECT_EQ(totp_code(secret, 2000000000 / 30), "279037");

    const std::int64_t now = 1234567890;
    // A match returns the step it matched, not just success. Here now / 30 is 41152263, so the
    // earlier code yields 41152262.
    EXPECT_EQ(totp_match(secret, totp_code(secret, now / 30 - 1), now), now / 30 - 1);
    EXPECT_EQ(totp_match(secret, totp_code(secret, now / 30 + 1), now), now / 30 + 1);
    // Two steps back is outside the window and gives no value.
    EXPECT_FALSE(totp_match(secret, totp_code(secret, now / 30 - 2), now));
    EXPECT_FALSE(totp_match(secret, "12345", now));

    // Twenty bytes are 160 bits, which fill exactly 32 base32 characters, so this example needs no
    // padding.
    EXPECT_EQ(base32_upper("12345678901234567890"), "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ");
    // Decoding takes lower case as well, although encoding writes upper case.
    EXPECT_EQ(*base32_decode("gezdgnbvgy3tqojqgezdgnbvgy3tqojq"), secret);
    EXPECT_FALSE(base32_decode("not base32!"));
}

using SigninTest = ApiTest;

// The whole methods object is compared, so an added or removed key fails here as surely as a
// changed value.
TEST_F(SigninTest, MethodsAreOffAndPasskeysAndProvidersAnswerUnavailable) {
    const auto methods = client.get("/api/v1/auth/methods").json();
    // Registration is on with the demo seed; the outside providers are off.
    EXPECT_EQ(methods, (nlohmann::json{{"companyCreation", true},
                                       {"emailRegistration", true},
                                       {"yandex", false},
                                       {"yandexWeb", false},
                                       {"yandexClientId", ""},
                                       {"yandexRedirectUri", ""},
                                       {"max", false}}));
    for (const char* path : {"/auth/passkey/login/begin", "/auth/passkey/login/finish", "/auth/yandex",
                             "/auth/login/max/start"}) {
        const auto res = post(client, path, nlohmann::json::object(), 501);
        EXPECT_EQ(res["error"], "auth/feature_unavailable") << path;
    }
    // Polling is a GET, so it cannot join the loop of POST requests above.
    EXPECT_EQ(client.get("/api/v1/auth/login/max/poll?token=x").status, 501);
}

TEST_F(SigninTest, AnEmailedCodeSignsInOnceAndIsLimited) {
    post(client, "/auth/login/request-code", {{"email", "nobody@demo.velmo.test"}}, 204);
    // Spaces and capitals are dropped before the address is used: the mail is looked up under the
    // plain kAdmin address below.
    post(client, "/auth/login/request-code", {{"email", " Admin@Demo.Velmo.Test "}}, 204);
    // A person without an account gets a code too (joining a team by link needs one); the answer is the same.
    EXPECT_EQ(outbox_to(server.data_dir(), "nobody@demo.velmo.test").size(), 1u);
    // A second code within the minute is refused alike for known and unknown addresses.
    for (const auto& email : {kAdmin, std::string("nobody@demo.velmo.test")}) {
        EXPECT_EQ(post(client, "/auth/login/request-code", {{"email", email}}, 429)["error"],
                  "auth/code_resend_too_soon");
    }
    EXPECT_EQ(post(client, "/auth/login/request-code", {{"email", "not-an-email"}}, 400)["error"],
              "auth/invalid_email");

    // Still one mail, so the request refused with 429 sent nothing.
    const auto mails = outbox_to(server.data_dir(), kAdmin);
    ASSERT_EQ(mails.size(), 1u);
    const std::string code = first_match(mails[0]["text"], "\\b(\\d{6})\\b");
    // Stops here if no code was found, since the steps below would otherwise test an empty string.
    ASSERT_EQ(code.size(), 6u);
    // A fixed wrong code could by chance be the real one, so the alternative is used when the real
    // code is 000000.
    const std::string wrong = code == "000000" ? "111111" : "000000";

    // One wrong answer does not spend the code; the right one still works next.
    EXPECT_EQ(post(client, "/auth/login/verify-code", {{"email", kAdmin}, {"code", wrong}}, 400)["error"],
              "auth/invalid_code");
    const auto result = post(client, "/auth/login/verify-code", {{"email", kAdmin}, {"code", code}}, 200);
    EXPECT_EQ(result["company"], "demo");
    EXPECT_EQ(result["user"]["login"], kAdmin);
    EXPECT_EQ(client.get("/api/v1/users/me", result["access_token"]).status, 200);
    EXPECT_EQ(post(client, "/auth/login/verify-code", {{"email", kAdmin}, {"code", code}}, 400)["error"],
              "auth/invalid_code")
        << "a code signs in once";
}

TEST_F(SigninTest, FiveWrongCodesEndTheCode) {
    post(client, "/auth/login/request-code", {{"email", kAdmin}}, 204);
    const std::string code =
        first_match(outbox_to(server.data_dir(), kAdmin).at(0)["text"], "\\b(\\d{6})\\b");
    const std::string wrong = code == "000000" ? "111111" : "000000";
    // All five wrong answers get 400, and the limit shows on the sixth try, even with the right
    // code. The second factor differs: there the fifth wrong answer itself gets 429.
    for (int i = 0; i < 5; ++i)
        post(client, "/auth/login/verify-code", {{"email", kAdmin}, {"code", wrong}}, 400);
    EXPECT_EQ(post(client, "/auth/login/verify-code", {{"email", kAdmin}, {"code", code}}, 429)["error"],
              "auth/too_many_attempts");
}

TEST_F(SigninTest, RepeatedWrongPasswordsLockTheLoginForAWhile) {
    // Ten failures are answered 401 each; the lock shows from the eleventh request on, and then
    // the correct password is refused too.
    for (int i = 0; i < 10; ++i) {
        post(client, "/auth/login", {{"login", kAdmin}, {"password", "wrong-password"}}, 401);
    }
    EXPECT_EQ(post(client, "/auth/login", {{"login", kAdmin}, {"password", "wrong-password"}}, 429)["error"],
              "auth/account_locked");
    EXPECT_EQ(post(client, "/auth/login", {{"login", kAdmin}, {"password", kDemoPassword}}, 429)["error"],
              "auth/account_locked");
    // Other people are not affected.
    sign_in(client, "dispatcher@demo.velmo.test");
}

TEST_F(SigninTest, ACompanyIsChosenThroughTheContinuation) {
    for (const auto& start : {nlohmann::json{{"login", kManager}, {"password", kDemoPassword}}}) {
        const auto choice = post(client, "/auth/login", start, 200);
        // Nothing below makes sense without a continuation token, so this check ends the test on
        // failure.
        ASSERT_EQ(choice["requires_company_selection"], true);
        EXPECT_EQ(choice["companies"].size(), 2u);
        const std::string token = choice["totp_token"];

        // A company the person does not belong to is refused without spending the continuation;
        // the same token succeeds in the next request.
        EXPECT_EQ(
            post(client, "/auth/login/totp", {{"totp_token", token}, {"company", "elsewhere"}}, 403)["error"],
            "auth/company_forbidden");
        // The company choice shares its endpoint with the second factor, but sends a company in
        // place of a code.
        const auto result =
            post(client, "/auth/login/totp", {{"totp_token", token}, {"company", "podem"}}, 200);
        EXPECT_EQ(result["company"], "podem");
        EXPECT_EQ(
            post(client, "/auth/login/totp", {{"totp_token", token}, {"company", "demo"}}, 401)["error"],
            "auth/invalid_totp_token")
            << "a continuation completes once";
    }
    // An invented token gets the same answer as a spent one.
    EXPECT_EQ(
        post(client, "/auth/login/totp", {{"totp_token", "made-up"}, {"company", "demo"}}, 401)["error"],
        "auth/invalid_totp_token");
}

TEST_F(SigninTest, TheAuthenticatorCodeAndRecoveryCodesAreTheSecondFactor) {
    const auto enrolment = chief_enrolment(server.data_dir());
    ASSERT_EQ(enrolment.recovery.size(), 8u);
    // Each call passes the password step again and returns a fresh continuation, after checking
    // that no access token is handed out before the second factor.
    const auto start = [&] {
        const auto first = post(client, "/auth/login", {{"login", kChief}, {"password", kDemoPassword}}, 200);
        EXPECT_EQ(first["requires_totp"], true);
        EXPECT_FALSE(first.contains("access_token"));
        return first["totp_token"].get<std::string>();
    };

    std::string token = start();
    // The code is computed from the test's own clock, so test and server must agree on the time to
    // within the accepted drift.
    const std::string code = totp_code(enrolment.secret, unix_now() / 30);
    const std::string wrong = code == "000000" ? "111111" : "000000";
    EXPECT_EQ(post(client, "/auth/login/totp", {{"totp_token", token}, {"code", wrong}}, 400)["error"],
              "auth/invalid_totp_code");
    const auto result = post(client, "/auth/login/totp", {{"totp_token", token}, {"code", code}}, 200);
    EXPECT_EQ(result["user"]["login"], kChief);

    token = start();
    // The replay comes through a new continuation, so used codes must be remembered beyond the
    // continuation that took them.
    EXPECT_EQ(post(client, "/auth/login/totp", {{"totp_token", token}, {"code", code}}, 400)["error"],
              "auth/invalid_totp_code")
        << "a code is accepted once";
    // The refused replay left this continuation usable. The leading space shows that a recovery
    // code is trimmed before it is compared.
    EXPECT_EQ(
        post(client, "/auth/login/totp",
             {{"totp_token", token}, {"recovery_code", " " + enrolment.recovery[2]}}, 200)["user"]["login"],
        kChief);
    token = start();
    post(client, "/auth/login/totp", {{"totp_token", token}, {"recovery_code", enrolment.recovery[2]}}, 400);

    // Five wrong answers spend the continuation.
    token = start();
    // Four wrong answers get 400 and the fifth 429. With the three refused earlier in this test
    // that makes eight, below the ten that lock an account in
    // WrongSecondFactorsLockTheAccountAcrossContinuations.
    for (int i = 0; i < 4; ++i)
        post(client, "/auth/login/totp", {{"totp_token", token}, {"code", wrong}}, 400);
    EXPECT_EQ(post(client, "/auth/login/totp", {{"totp_token", token}, {"code", wrong}}, 429)["error"],
              "auth/too_many_attempts");
    // This recovery code is unused, so the 401 comes from the spent continuation and not from the
    // code.
    post(client, "/auth/login/totp", {{"totp_token", token}, {"recovery_code", enrolment.recovery[3]}}, 401);

    // The secret is kept sealed, never as the base32 text the person was shown.
    std::ifstream db(server.data_dir() / "velmo.db", std::ios::binary);
    // Reads the database file as raw bytes, so the search covers its contents whatever table or
    // column they sit in.
    const std::string bytes((std::istreambuf_iterator<char>(db)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find(base32_upper(enrolment.secret)), std::string::npos);
    // This recovery code was never used, so its absence cannot be explained by removal after use.
    EXPECT_EQ(bytes.find(enrolment.recovery[0]), std::string::npos);
}

TEST_F(SigninTest, TheAdditionalPasswordComesAfterThePassword) {
    const auto first = post(client, "/auth/login", {{"login", kEngineer}, {"password", kDemoPassword}}, 200);
    ASSERT_EQ(first["requires_2fa_password"], true);
    EXPECT_FALSE(first["hint"].get<std::string>().empty());
    const std::string token = first["totp_token"];
    // The refusal does not spend the token either: the requests below go on with it at the proper
    // endpoint.
    EXPECT_EQ(post(client, "/auth/login/totp", {{"totp_token", token}, {"code", "123456"}}, 401)["error"],
              "auth/invalid_totp_token")
        << "the continuation belongs to the additional password";
    // A wrong additional password also leaves the continuation open for another try.
    post(client, "/auth/login/2fa-password", {{"totp_token", token}, {"password", "wrong-password"}}, 400);
    const auto result =
        post(client, "/auth/login/2fa-password", {{"totp_token", token}, {"password", kDemoPassword}}, 200);
    EXPECT_EQ(result["user"]["login"], kEngineer);
}

// Wrong second factors add up per account, whatever continuation they came through: a correct password
// (which mints a new continuation) gives no fresh tries. Locked, even the right answer is refused.
TEST_F(SigninTest, WrongSecondFactorsLockTheAccountAcrossContinuations) {
    const auto enrolment = chief_enrolment(server.data_dir());
    const std::string code = totp_code(enrolment.secret, unix_now() / 30);
    const std::string wrong = code == "000000" ? "111111" : "000000";
    // One account with its endpoint and answers. The bodies carry no token; the answer lambda adds
    // the current one.
    struct Factor {
        std::string login;
        std::string path;
        nlohmann::json wrong_answer;
        nlohmann::json right_answer;
    };
    for (const auto& f : std::vector<Factor>{
             {kChief, "/auth/login/totp", {{"code", wrong}}, {{"code", code}}},
             {kEngineer,
              "/auth/login/2fa-password",
              {{"password", "wrong-password"}},
              {{"password", kDemoPassword}}},
         }) {
        // Expects 200 from the password step on each call, including the last one after the lock:
        // the lock refuses the second factor, not the password.
        const auto start = [&] {
            const auto first =
                post(client, "/auth/login", {{"login", f.login}, {"password", kDemoPassword}}, 200);
            return first["totp_token"].get<std::string>();
        };
        // The body is taken by value because the token is written into it; the Factor's own answer
        // stays reusable.
        const auto answer = [&](const std::string& token, nlohmann::json body, int status) {
            body["totp_token"] = token;
            return post(client, f.path, body, status).value("error", "");
        };
        std::string token = start();
        // The first continuation ends at its own limit of five, hence too_many_attempts.
        for (int i = 0; i < 4; ++i) answer(token, f.wrong_answer, 400);
        EXPECT_EQ(answer(token, f.wrong_answer, 429), "auth/too_many_attempts") << f.login;
        token = start();
        // These bring the account to nine wrong answers. The next is the tenth, and the account
        // lock is reported in place of the continuation's limit.
        for (int i = 0; i < 4; ++i) answer(token, f.wrong_answer, 400);
        EXPECT_EQ(answer(token, f.wrong_answer, 429), "auth/account_locked") << f.login;
        token = start();
        EXPECT_EQ(answer(token, f.right_answer, 429), "auth/account_locked") << f.login;
        if (f.login == kChief) {
            // The lock covers recovery codes too. Only the chief's enrolment has them, so the
            // engineer is skipped.
            EXPECT_EQ(answer(token, {{"recovery_code", enrolment.recovery[0]}}, 429), "auth/account_locked");
        }
    }
    // Other people keep their tries.
    sign_in(client, kAdmin);
}

// Wrong e-mailed codes add up across resends: a new code gives no fresh tries.
TEST_F(SigninTest, WrongEmailedCodesLockTheAddressAcrossResends) {
    const auto new_code = [&] {
        // The minute between sends passes.
        velmo::store::SqliteDatabase db(server.data_dir() / "velmo.db");
        // Removes the resend limit for this address straight from the server's database. The wrong
        // tries must survive this deletion, because the lock below depends on their sum.
        db.execute("DELETE FROM signin_throttle WHERE key = ?", {"code:" + kAdmin});
        post(client, "/auth/login/request-code", {{"email", kAdmin}}, 204);
        // Takes the last mail, since each call adds another one to the outbox.
        return first_match(outbox_to(server.data_dir(), kAdmin).back()["text"], "\\b(\\d{6})\\b");
    };
    const auto verify = [&](const std::string& code, int status) {
        return post(client, "/auth/login/verify-code", {{"email", kAdmin}, {"code", code}}, status)
            .value("error", "");
    };
    std::string code = new_code();
    // Works from the current code, as each resend may bring a different one.
    const auto wrong_for = [](const std::string& c) {
        return std::string(c == "000000" ? "111111" : "000000");
    };
    // Five wrong answers use up the first code, each still answered 400.
    for (int i = 0; i < 5; ++i) verify(wrong_for(code), 400);
    code = new_code();
    for (int i = 0; i < 4; ++i) verify(wrong_for(code), 400);
    // Four more made nine, and this is the tenth. It is just the fifth for the second code, which
    // alone would give 400 as above, so the account lock comes from the sum.
    EXPECT_EQ(verify(wrong_for(code), 429), "auth/account_locked");
    // A locked address can still request a code; the refusal comes when the code is checked.
    code = new_code();
    EXPECT_EQ(verify(code, 429), "auth/account_locked");
    // The password is another secret with its own count.
    sign_in(client, kAdmin);
}

TEST_F(SigninTest, AStaffOperatorGetsAStaffResultWhoseTokenTheCabinetRefuses) {
    // The login is matched without regard to case, and the result gives the identifier in lower
    // case.
    const auto result =
        post(client, "/auth/login", {{"login", "OPS@velmo.test"}, {"password", kDemoPassword}}, 200);
    EXPECT_EQ(result["staff"], true);
    EXPECT_EQ(result["role"], "superadmin");
    EXPECT_EQ(result["identifier"], "ops@velmo.test");
    // 28800 seconds are eight hours.
    EXPECT_EQ(result["expires_in"], 28800);
    EXPECT_FALSE(result["refresh_token"].get<std::string>().empty());
    // The staff token comes under "token", not "access_token", and is no key to the company side
    // of the API.
    EXPECT_EQ(client.get("/api/v1/users/me", result["token"]).status, 401);
    post(client, "/auth/login", {{"login", "ops@velmo.test"}, {"password", "wrong-password"}}, 401);
}

TEST_F(SigninTest, ForgotPasswordMailsAOneHourLinkToKnownPeopleOnly) {
    // Known and unknown addresses both get 204; the difference shows only in the outbox checked
    // below.
    post(client, "/auth/forgot-password", {{"email", kAdmin}}, 204);
    post(client, "/auth/forgot-password", {{"email", "nobody@demo.velmo.test"}}, 204);
    EXPECT_EQ(post(client, "/auth/forgot-password", {{"email", kAdmin}}, 429)["error"],
              "auth/too_many_requests");
    const auto mails = outbox_to(server.data_dir(), kAdmin);
    // One mail for two requests, so the one refused with 429 sent no second link.
    ASSERT_EQ(mails.size(), 1u);
    const std::string origin = "http://127.0.0.1:" + std::to_string(server.port());
    // The link must start with this server's own address and port and carry at least 40 URL-safe
    // characters. The parentheses enclose the whole link, so a non-empty result means it was
    // found.
    EXPECT_NE(first_match(mails[0]["text"], "(" + origin + "/reset-password/\\?token=[A-Za-z0-9_-]{40,})"),
              "");
    EXPECT_TRUE(outbox_to(server.data_dir(), "nobody@demo.velmo.test").empty());
}

TEST_F(SigninTest, APhoneApprovesOrRefusesAQrSignIn) {
    const auto start = post(client, "/auth/device-link/start", nlohmann::json::object(), 200);
    const std::string token = start["token"];
    EXPECT_EQ(start["pollIntervalMs"], 2000);
    // Compared as text: any timestamp beginning with a year from 2000 on sorts after "2000-",
    // which rules out an empty or zero-like date.
    EXPECT_GT(start["expiresAt"].get<std::string>(), "2000-");
    const auto poll = [&](const std::string& t) {
        return client.get("/api/v1/auth/device-link/poll?token=" + t).json();
    };
    EXPECT_EQ(poll(token)["status"], "pending");
    post(client, "/_test/device-links/approve", {{"token", token}, {"login", kAdmin}}, 204);
    // The poll that reports the approval also carries the sign-in result. It is kept in a variable
    // because the next poll only says expired.
    const auto approved = poll(token);
    EXPECT_EQ(approved["status"], "approved");
    EXPECT_EQ(approved["user"]["login"], kAdmin);
    EXPECT_EQ(client.get("/api/v1/users/me", approved["access_token"]).status, 200);
    EXPECT_EQ(poll(token)["status"], "expired") << "an approval signs in once";
    // Once redeemed, the token can no longer be approved.
    post(client, "/_test/device-links/approve", {{"token", token}, {"login", kAdmin}}, 404);

    const std::string refused =
        post(client, "/auth/device-link/start", nlohmann::json::object(), 200)["token"];
    post(client, "/_test/device-links/reject", {{"token", refused}}, 204);
    EXPECT_EQ(poll(refused)["status"], "rejected");
    // An unknown token looks the same as a used one.
    EXPECT_EQ(poll("unknown")["status"], "expired");

    // A person in two companies approved from the phone still chooses one.
    const std::string two = post(client, "/auth/device-link/start", nlohmann::json::object(), 200)["token"];
    post(client, "/_test/device-links/approve", {{"token", two}, {"login", kManager}}, 204);
    // The approval alone yields no session here; the poll returns a continuation, finished at the
    // same endpoint as after a password.
    const auto choice = poll(two);
    EXPECT_EQ(choice["requires_company_selection"], true);
    EXPECT_EQ(post(client, "/auth/login/totp", {{"totp_token", choice["totp_token"]}, {"company", "demo"}},
                   200)["company"],
              "demo");
}

TEST(SigninProviders, StandInsOfYandexIdAndMaxCheckPkceAndApprovals) {
    ServerProcess server({"--test-providers"});
    HttpClient client(server.port());
    const auto methods = client.get("/api/v1/auth/methods").json();
    EXPECT_EQ(methods["yandexWeb"], true);
    EXPECT_EQ(methods["max"], true);
    EXPECT_EQ(methods["yandexRedirectUri"], "http://127.0.0.1:" + std::to_string(server.port()) + "/login/");

    // The example pair of RFC 7636: the challenge passed below is the base64url form of this
    // verifier's SHA-256 hash.
    const std::string verifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
    const auto code_for = [](const std::string& login, const std::string& challenge) {
        return "test." +
               velmo::base64url_encode(nlohmann::json{{"login", login}, {"challenge", challenge}}.dump());
    };
    const std::string code = code_for(kAdmin, "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    EXPECT_EQ(post(client, "/auth/yandex", {{"code", code}, {"codeVerifier", verifier + "x"}}, 400)["error"],
              "auth/invalid_code")
        << "the verifier must hash to the challenge";
    // The failed verifier did not spend the code, so it still works here; the identical request
    // after this one is refused.
    EXPECT_EQ(
        post(client, "/auth/yandex", {{"code", code}, {"codeVerifier", verifier}}, 200)["user"]["login"],
        kAdmin);
    post(client, "/auth/yandex", {{"code", code}, {"codeVerifier", verifier}}, 400);

    const auto max = post(client, "/auth/login/max/start", nlohmann::json::object(), 200);
    const std::string token = max["token"];
    EXPECT_EQ(max["deepLink"], "https://max.ru/velmo_bot?start=" + token);
    EXPECT_EQ(client.get("/api/v1/auth/login/max/poll?token=" + token).json()["status"], "pending");
    // The same test endpoint approves both these tokens and those of the QR sign-in.
    post(client, "/_test/device-links/approve", {{"token", token}, {"login", kManager}}, 204);
    // This person has two companies, but naming one in the poll skips the separate choice.
    const auto result = client.get("/api/v1/auth/login/max/poll?token=" + token + "&company=podem").json();
    // A finished sign-in has no status field here, unlike the QR poll, which says approved.
    EXPECT_FALSE(result.contains("status"));
    EXPECT_EQ(result["company"], "podem");
}
