/*
 * Registers the handlers that turn a password, an e-mailed code, an approval from another device
 * or a provider's code into a sign-in. A handler for a person proves something about the account
 * and passes the user id, the company and the level reached to Flow::proceed, whose result becomes
 * the answer; a staff operator gets a session from StaffOperators instead. Sign-ins that need
 * another step come back with a continuation token. Flow is built for one request, so throttle
 * counts and continuations that must outlast it are reached through services. Guessable secrets
 * follow one order: check the lock, verify, then count the failure or clear the count.
 */
#include "signin/routes.h"

#include <sodium.h>

#include <nlohmann/json.hpp>

#include "accounts/directory.h"
#include "accounts/passwords.h"
#include "common/clock.h"
#include "common/crypto.h"
#include "common/encoding.h"
#include "http/errors.h"
#include "http/json.h"
#include "outbox/outbox.h"
#include "signin/approvals.h"
#include "signin/email_codes.h"
#include "signin/flow.h"
#include "signin/staff.h"

namespace velmo::signin {

namespace {

// How long an exchanged provider code is remembered in this file. The ten minutes named in the
// login-code e-mail are plain text and do not follow this constant.
constexpr std::int64_t kCodeLifetimeSeconds = 600;
constexpr std::int64_t kResendSeconds = 60;
// Serves with kLockSeconds for password sign-in, where the same 900 seconds is passed both as the
// counting window and as the length of the lock.
constexpr int kPasswordFailures = 10;
constexpr std::int64_t kLockSeconds = 900;
// Wrong second factors and e-mailed codes of one account, counted across continuations and resends:
// more than one continuation's (or one code's) worth locks the account, for longer each time.
constexpr int kSecretFailures = 10;
constexpr std::int64_t kSecretFailureWindowSeconds = 3600;
// 3600 seconds is the one hour promised in the text of the reset e-mail; change both together.
constexpr std::int64_t kResetLifetimeSeconds = 3600;
constexpr std::int64_t kDeviceLinkSeconds = 120;
constexpr std::int64_t kMaxLinkSeconds = 300;
// Sent to the client when an approval starts: a device link of 120 seconds leaves room for about
// 60 polls at this pace.
constexpr int kPollIntervalMs = 2000;

// One answer for an unknown login, a wrong password and oversized input, so the caller cannot tell
// which it was.
http::ApiError invalid_credentials() {
    return {401, "auth/invalid_credentials", "Неверный логин или пароль."};
}
http::ApiError feature_unavailable() {
    return {501, "auth/feature_unavailable", "Этот способ входа сейчас недоступен."};
}
// Covers a token that is not found as well as one presented to the route of another stage.
http::ApiError invalid_continuation() {
    return {401, "auth/invalid_totp_token", "Время подтверждения истекло. Войдите заново."};
}
http::ApiError too_many_attempts() {
    return {429, "auth/too_many_attempts", "Слишком много попыток. Начните вход заново."};
}
http::ApiError account_locked() {
    return {429, "auth/account_locked", "Слишком много неудачных попыток. Повторите позже."};
}

// Throttle keys of the secrets an account is asked for after (or instead of) its password.
std::string second_factor_key(std::int64_t user_id) { return "second-factor:" + std::to_string(user_id); }
// Keyed by address rather than user id, because a code can be checked for an address that has no
// account.
std::string emailed_code_key(const std::string& email) { return "code-check:" + email; }

// A wrong answer to a guessable secret, counted for the account first: 429 once the account is locked or
// the continuation has no tries left, else `wrong`.
[[noreturn]] void refuse_guess(Throttle& throttle, const std::string& key, bool tries_left,
                               const http::ApiError& wrong) {
    // The account's count goes up before tries_left is looked at, so the last try of a
    // continuation still counts towards the lock. When both limits are reached at once, the lock
    // is the answer given.
    if (!throttle.fail(key, kSecretFailures, kSecretFailureWindowSeconds, kLockSeconds))
        throw account_locked();
    if (!tries_left) throw too_many_attempts();
    throw wrong;
}

// An empty string counts as no choice. Callers test the optional to decide whether to fall back to
// a remembered company, and an engaged but empty value would defeat that.
std::optional<std::string> company_of(const nlohmann::json& body) {
    auto company = http::optional_string(body, "company");
    if (company && company->empty()) company.reset();
    return company;
}

// The browser's User-Agent header serves as the device description handed to Flow::proceed.
std::string device_of(const http::Call& call) { return std::string(call.request.header("user-agent")); }

// Spends the same time on an unknown login as on a wrong password, so answers do not reveal accounts.
bool verify_or_waste_time(const std::string* hash, const std::string& password) {
    // Hashed once, on the first call whatever the login is, and then reused, so later calls pay
    // for one verification and not for a hash as well.
    static const std::string decoy = accounts::hash_password("decoy-password-for-unknown-logins");
    // An account with an empty hash has no password to match and takes the same path as an unknown
    // login.
    if (hash == nullptr || hash->empty()) {
        accounts::verify_password(decoy, password);
        // The result of the decoy check is dropped: typing the decoy text itself must not sign
        // anyone in.
        return false;
    }
    return accounts::verify_password(*hash, password);
}

// Returns the raw 32 digest bytes, not hex, because a PKCE challenge is the base64url form of the
// digest itself.
std::string sha256_bytes(std::string_view data) {
    std::string digest(crypto_hash_sha256_BYTES, '\0');
    crypto_hash_sha256(reinterpret_cast<unsigned char*>(digest.data()),
                       reinterpret_cast<const unsigned char*>(data.data()), data.size());
    return digest;
}

// An answer of a poll that ends in a sign-in; `status` is added for the phone QR code only.
nlohmann::json approved_result(Flow& flow, const Approvals::Outcome& outcome,
                               const std::optional<std::string>& company, const http::Call& call) {
    // A company named in the poll wins over the one chosen at approval. kAllFactors marks the
    // approval as standing for the whole proof, so no lower level is passed on.
    return flow.proceed(outcome.user_id, company ? company : outcome.company, kAllFactors, device_of(call));
}

// The handlers keep references to services and config, here and in the other groups, so both must
// outlive the router.
void add_password_routes(http::Router& router, Services& services, const SigninConfig& config) {
    router.add("POST", "/auth/login", http::Access::Public, [&services, &config](http::Call& call) {
        const auto body = http::json_body(call.request);
        // The normalised form is used for both the throttle key and the lookup, so spellings that
        // normalise alike share one count.
        const std::string login =
            normal_login(http::required_string(body, "login", "Введите почту или логин и пароль."));
        const std::string password =
            http::required_string(body, "password", "Введите почту или логин и пароль.");
        // Refused before the throttle and the costly hash are touched, so oversized input does not
        // count as a failure.
        if (login.size() > 254 || password.size() > 1024) throw invalid_credentials();

        Flow flow(services, config);
        const std::string throttle_key = "login:" + login;
        // Checked before the password is verified: during a lock even the right password gets this
        // answer, which keeps guessing from going on unseen.
        if (flow.throttle.blocked(throttle_key)) throw account_locked();
        accounts::Directory directory(services.db);
        StaffOperators staff(services.db);
        const auto user = directory.user_by_login(login);
        // Staff are searched when no user has this login, so a user wins if both exist.
        const auto operator_ = user ? std::nullopt : staff.by_login(login);
        // Points into user or operator_, which must stay alive until the verification is done. It
        // is null when neither was found, which selects the decoy.
        const std::string* hash = user        ? &user->password_hash
                                  : operator_ ? &operator_->password_hash
                                              : nullptr;
        if (!verify_or_waste_time(hash, password)) {
            // Unknown logins are counted too, since the key is the login text. A false result
            // means the limit is reached and turns this answer into the lock message.
            if (!flow.throttle.hit(throttle_key, kPasswordFailures, kLockSeconds, kLockSeconds)) {
                throw account_locked();
            }
            throw invalid_credentials();
        }
        flow.throttle.clear(throttle_key);
        if (operator_) {
            // Told after the password has matched, so a stranger trying logins does not learn
            // which operators are disabled.
            if (operator_->disabled) {
                throw http::ApiError(403, "auth/account_disabled",
                                     "Аккаунт отключен. Обратитесь к администратору.");
            }
            // Operators leave here with a session of their own kind; the company choice and the
            // further factors in Flow are for users.
            return http::json_response(staff.open_session(*operator_));
        }
        // The password proves the first factor; the level tells proceed where to carry on from.
        return http::json_response(flow.proceed(user->id, company_of(body), kFirstFactor, device_of(call)));
    });

    router.add("POST", "/auth/forgot-password", http::Access::Public, [&services, &config](http::Call& call) {
        const std::string email = required_email(http::json_body(call.request));
        Flow flow(services, config);
        // Counted before the lookup, so a repeated request within 60 seconds gets the same 429
        // whether or not the address has an account.
        if (!flow.throttle.hit("reset:" + email, 1, kResendSeconds, kResendSeconds)) {
            throw http::ApiError(429, "auth/too_many_requests",
                                 "Письмо уже отправлено. Повторите через минуту.");
        }
        accounts::Directory directory(services.db);
        const auto user = directory.user_by_login(email);
        // The same answer whether or not the account exists.
        if (!user || user->disabled) return http::no_content();
        const std::string token = random_token(32);
        // The table gets the hash of the token, while the token itself goes into the e-mail. A
        // reset has to hash the presented token in the same way to find the row.
        services.db.execute(
            "INSERT INTO signin_password_resets (token_hash, user_id, expires_at, created_at) VALUES (?, ?, "
            "?, ?)",
            {sha256_hex(token), user->id, iso_after_seconds(kResetLifetimeSeconds), now_iso()});
        services.outbox.write("password_reset", user->email, "Восстановление пароля в Velmo",
                              "Здравствуйте, " + user->name +
                                  "!\n\nЧтобы задать новый пароль для входа в Velmo, откройте ссылку:\n" +
                                  config.link_origin + "/reset-password/?token=" + token +
                                  "\n\nСсылка одноразовая и действует один час. Если вы не просили "
                                  "восстановить пароль, ничего не делайте.");
        return http::no_content();
    });
}

void add_code_routes(http::Router& router, Services& services, const SigninConfig& config) {
    router.add("POST", "/auth/login/request-code", http::Access::Public,
               [&services, &config](http::Call& call) {
                   const std::string email = required_email(http::json_body(call.request));
                   Flow flow(services, config);
                   // Comes before the lookup, so addresses with and without an account are limited
                   // alike.
                   limit_code_requests(flow.throttle, email, call.request.remote);
                   // Any well-formed address gets a code, with the same answer: a person without an account
                   // yet needs one to join a team, and the answer tells nobody whether an account exists.
                   accounts::Directory directory(services.db);
                   const auto user = directory.user_by_login(email);
                   // A disabled account gets the usual empty answer, but no code is issued and no
                   // letter is written.
                   if (user && user->disabled) return http::no_content();
                   const std::string code = EmailCodes(services.db, config.key).issue(email);
                   services.outbox.write(
                       "login_code", email, "Код для входа в Velmo",
                       "Ваш код для входа в Velmo: " + code +
                           "\n\nКод действует 10 минут. Никому его не сообщайте. Если вы не входили в "
                           "Velmo, ничего не делайте.");
                   return http::no_content();
               });

    router.add(
        "POST", "/auth/login/verify-code", http::Access::Public, [&services, &config](http::Call& call) {
            const auto body = http::json_body(call.request);
            // Missing fields become empty strings and run through the same check, ending in the
            // usual code errors rather than in a separate message about the form.
            const std::string email = normal_login(http::optional_string(body, "email").value_or(""));
            const std::string code = std::string(trim(http::optional_string(body, "code").value_or("")));
            // Shared by a wrong code, a missing one and a right code for an address without an
            // account.
            const http::ApiError wrong(400, "auth/invalid_code",
                                       "Неверный или истекший код. Запросите новый.");

            Flow flow(services, config);
            // A new code does not reset the count: wrong codes add up across resends.
            const std::string throttle_key = emailed_code_key(email);
            // Looked at before the code is checked, so a locked address neither spends a code nor
            // learns whether it was right.
            if (flow.throttle.blocked(throttle_key)) throw account_locked();
            accounts::Directory directory(services.db);
            const auto user = directory.user_by_login(email);
            EmailCodes codes(services.db, config.key);
            // A code signs in once; without an account it is only checked, so joining a team may still use
            // it.
            switch (codes.check(email, code, user.has_value())) {
                case EmailCodes::Check::Passed:
                    break;
                case EmailCodes::Check::Wrong:
                    // The tries of the code itself are reported by check as TooManyTries, hence
                    // true here. refuse_guess does not return, so this case cannot fall into the
                    // next one.
                    refuse_guess(flow.throttle, throttle_key, true, wrong);
                case EmailCodes::Check::TooManyTries:
                    throw too_many_attempts();
                // With no code to compare against nothing was guessed, so the account's failure
                // count stays as it is.
                case EmailCodes::Check::Missing:
                    throw wrong;
            }
            // Reached with a correct code that was checked but not spent, because check was told
            // there is no user.
            if (!user) throw wrong;
            // Cleared as soon as the code is proven, before proceed, so a later refusal such as a
            // missing company does not leave old failures behind.
            flow.throttle.clear(throttle_key);
            try {
                return http::json_response(
                    flow.proceed(user->id, company_of(body), kFirstFactor, device_of(call)));
            } catch (const http::ApiError& error) {
                // The spent code may still connect a company for this account, once.
                if (error.code() == "auth/no_company") codes.grant_company_creation(email, code);
                // Rethrows the original error, so the client still sees auth/no_company and knows
                // to offer the next step.
                throw;
            }
        });
}

void add_continuation_routes(http::Router& router, Services& services, const SigninConfig& config) {
    router.add("POST", "/auth/login/totp", http::Access::Public, [&services, &config](http::Call& call) {
        const auto body = http::json_body(call.request);
        Flow flow(services, config);
        const auto continuation =
            flow.continuations.find(http::optional_string(body, "totp_token").value_or(""));
        // The additional password has its own route. Refusing that stage here keeps an
        // authenticator or recovery code from standing in for the password.
        if (!continuation || continuation->stage == "2fa_password") throw invalid_continuation();
        const auto company = company_of(body);

        // Choosing a company involves no guessable secret, so this branch skips the throttle and
        // the failure count.
        if (continuation->stage == "company") {
            if (!company) throw http::errors::invalid_field("company", "Выберите компанию.");
            // proceed runs before drop: if it throws for the chosen company, the continuation
            // remains and the person can choose again. The stored level is passed on unchanged, so
            // the choice does not raise what was proven.
            auto result = flow.proceed(continuation->user_id, company, continuation->level, device_of(call));
            flow.continuations.drop(*continuation);
            return http::json_response(result);
        }

        // Counted per account: a new continuation (the password again) does not start the count afresh.
        const std::string throttle_key = second_factor_key(continuation->user_id);
        if (flow.throttle.blocked(throttle_key)) throw account_locked();
        const auto code = http::optional_string(body, "code");
        const auto recovery = http::optional_string(body, "recovery_code");
        // An authenticator code takes precedence when both fields are sent, and the recovery code
        // is then left unspent. Sending neither counts as a failed attempt.
        const bool passed =
            code ? flow.factors.check_totp(continuation->user_id, std::string(trim(*code)), now_seconds())
            : recovery ? flow.factors.use_recovery_code(continuation->user_id, *recovery)
                       : false;
        if (!passed) {
            // count_failure is evaluated as an argument, before refuse_guess runs, so one wrong
            // answer raises both the continuation's count and the account's.
            refuse_guess(flow.throttle, throttle_key, flow.continuations.count_failure(*continuation),
                         {400, "auth/invalid_totp_code", "Неверный код подтверждения."});
        }
        flow.throttle.clear(throttle_key);
        // Dropped before proceed, unlike the company stage: a secret has been accepted, and the
        // token must not be usable for a second sign-in.
        flow.continuations.drop(*continuation);
        return http::json_response(flow.proceed(
            continuation->user_id, company ? company : continuation->company, kTotpPassed, device_of(call)));
    });

    router.add(
        "POST", "/auth/login/2fa-password", http::Access::Public, [&services, &config](http::Call& call) {
            const auto body = http::json_body(call.request);
            Flow flow(services, config);
            const auto continuation =
                flow.continuations.find(http::optional_string(body, "totp_token").value_or(""));
            // The mirror of the check in the totp route: a token is accepted by the route of its
            // own stage.
            if (!continuation || continuation->stage != "2fa_password") throw invalid_continuation();
            // The same key as for authenticator codes, so failures add up over both factors: six
            // wrong codes and four wrong passwords make ten.
            const std::string throttle_key = second_factor_key(continuation->user_id);
            if (flow.throttle.blocked(throttle_key)) throw account_locked();
            const std::string password = http::optional_string(body, "password").value_or("");
            // Empty and oversized input is refused without the cost of hashing, yet still counts
            // as a failure.
            if (password.empty() || password.size() > 1024 ||
                !flow.factors.check_cloud_password(continuation->user_id, password)) {
                refuse_guess(flow.throttle, throttle_key, flow.continuations.count_failure(*continuation),
                             {400, "auth/invalid_credentials", "Неверный пароль."});
            }
            flow.throttle.clear(throttle_key);
            flow.continuations.drop(*continuation);
            const auto company = company_of(body);
            // A company sent now wins over the one kept in the continuation. kAllFactors replaces
            // the stored level, since the additional password is the last proof asked for.
            return http::json_response(flow.proceed(continuation->user_id,
                                                    company ? company : continuation->company, kAllFactors,
                                                    device_of(call)));
        });
}

void add_approval_routes(http::Router& router, Services& services, const SigninConfig& config) {
    router.add("POST", "/auth/device-link/start", http::Access::Public, [&services](http::Call&) {
        // The kind given to start must match the one given to poll; "device" and "max" keep the
        // two sorts of link apart.
        const auto started = Approvals(services.db).start("device", kDeviceLinkSeconds);
        return http::json_response({{"token", started.token},
                                    {"expiresAt", started.expires_at},
                                    {"pollIntervalMs", kPollIntervalMs}});
    });

    router.add("GET", "/auth/device-link/poll", http::Access::Public, [&services, &config](http::Call& call) {
        const auto query = call.query();
        const auto token = query.find("token");
        const auto outcome = Approvals(services.db).poll("device", token == query.end() ? "" : token->second);
        // A status other than approved is passed through as it is, and the client reads from it
        // whether to go on polling.
        if (outcome.status != "approved") return http::json_response({{"status", outcome.status}});
        Flow flow(services, config);
        // This poll takes no company of its own, so the one chosen at approval, if any, is used.
        auto result = approved_result(flow, outcome, std::nullopt, call);
        result["status"] = "approved";
        return http::json_response(result);
    });

    router.add("POST", "/auth/login/max/start", http::Access::Public, [&services, &config](http::Call&) {
        // Checked in both start and poll, so a token left from a run with test providers is of no
        // use without them.
        if (!config.test_providers) throw feature_unavailable();
        const auto started = Approvals(services.db).start("max", kMaxLinkSeconds);
        return http::json_response({{"token", started.token},
                                    {"deepLink", "https://max.ru/velmo_bot?start=" + started.token},
                                    {"pollIntervalMs", kPollIntervalMs}});
    });

    router.add("GET", "/auth/login/max/poll", http::Access::Public, [&services, &config](http::Call& call) {
        if (!config.test_providers) throw feature_unavailable();
        const auto query = call.query();
        const auto token = query.find("token");
        const auto company = query.find("company");
        const auto outcome = Approvals(services.db).poll("max", token == query.end() ? "" : token->second);
        if (outcome.status != "approved") return http::json_response({{"status", outcome.status}});
        Flow flow(services, config);
        // An empty company parameter means no choice, as in company_of, and lets the company from
        // the approval apply.
        const std::optional<std::string> chosen =
            company == query.end() || company->second.empty() ? std::nullopt : std::optional(company->second);
        return http::json_response(approved_result(flow, outcome, chosen, call));
    });
}

void add_provider_routes(http::Router& router, Services& services, const SigninConfig& config) {
    router.add("GET", "/auth/methods", http::Access::Public, [&config](http::Call&) {
        // One flag governs both what is advertised here and what the provider routes accept, so
        // the sign-in page does not offer a method that would answer 501.
        const bool test = config.test_providers;
        return http::json_response({{"companyCreation", config.company_creation},
                                    {"emailRegistration", config.email_registration},
                                    {"yandex", test},
                                    {"yandexWeb", test},
                                    {"yandexClientId", test ? "velmo-local-test" : ""},
                                    {"yandexRedirectUri", test ? config.link_origin + "/login/" : ""},
                                    {"max", test}});
    });

    // Passkeys are registered in the security settings, which this server does not offer yet.
    for (const char* path : {"/auth/passkey/login/begin", "/auth/passkey/login/finish"}) {
        // The return type is spelled out because the body only throws; it would otherwise be
        // deduced as void and not fit a handler.
        router.add("POST", path, http::Access::Public,
                   [](http::Call&) -> http::Response { throw feature_unavailable(); });
    }

    // With --test-providers a code of the form "test." + base64url({"login", "challenge"}) stands in for
    // one issued by Yandex ID; the PKCE check is the real one: the challenge must be the hash of the
    // verifier.
    router.add("POST", "/auth/yandex", http::Access::Public, [&services, &config](http::Call& call) {
        if (!config.test_providers) throw feature_unavailable();
        const auto body = http::json_body(call.request);
        const std::string code = http::optional_string(body, "code").value_or("");
        const std::string verifier = http::optional_string(body, "codeVerifier").value_or("");
        const http::ApiError refused(400, "auth/invalid_code", "Неверный или истекший код. Запросите новый.");
        // Cheap shape checks before decoding. The range of 43 to 128 characters is the PKCE rule
        // for a verifier, and rfind with position 0 tests the prefix alone.
        if (code.rfind("test.", 0) != 0 || code.size() > 2048 || verifier.size() < 43 ||
            verifier.size() > 128) {
            throw refused;
        }
        // Skips the five characters of "test.", whose presence was checked above.
        const auto payload = base64url_decode(std::string_view(code).substr(5));
        if (!payload) throw refused;
        // With exceptions off, malformed text gives a discarded value, which is not an object and
        // so fails the next test instead of raising a parse error.
        const auto grant = nlohmann::json::parse(*payload, nullptr, false);
        if (!grant.is_object() || !grant.contains("login") || !grant.contains("challenge") ||
            !grant["login"].is_string() || !grant["challenge"].is_string()) {
            throw refused;
        }
        const std::string challenge = base64url_encode(sha256_bytes(verifier));
        if (!constant_time_equal(challenge, grant["challenge"].get<std::string>())) throw refused;
        Flow flow(services, config);
        // A code is exchanged once.
        if (!flow.throttle.hit("yandex-code:" + sha256_hex(code), 1, kCodeLifetimeSeconds,
                               kCodeLifetimeSeconds)) {
            throw refused;
        }
        accounts::Directory directory(services.db);
        const auto user = directory.user_by_login(normal_login(grant["login"].get<std::string>()));
        if (!user)
            throw http::ApiError(403, "auth/invalid_credentials", "Аккаунт Яндекс ID не связан с Velmo.");
        return http::json_response(flow.proceed(user->id, company_of(body), kFirstFactor, device_of(call)));
    });
}

}  // namespace

// The groups register different paths and share no setup, so their order does not matter.
void add_signin_routes(http::Router& router, Services& services, const SigninConfig& config) {
    add_password_routes(router, services, config);
    add_code_routes(router, services, config);
    add_continuation_routes(router, services, config);
    add_approval_routes(router, services, config);
    add_provider_routes(router, services, config);
}

void add_signin_test_routes(http::Router& router, Services& services) {
    // {token, login, company?}: the phone (or MAX) approves the sign-in of a person.
    router.add("POST", "/_test/device-links/approve", http::Access::TestControl,
               [&services](http::Call& call) {
                   const auto body = http::json_body(call.request);
                   accounts::Directory directory(services.db);
                   const auto user = directory.user_by_login(
                       normal_login(http::required_string(body, "login", "login is required")));
                   if (!user) throw http::errors::not_found("users/not_found", "Пользователь не найден.");
                   // Writes the approval that the poll routes read: the user id and company given
                   // here come back in the poll's outcome. False means no waiting sign-in matched
                   // the token.
                   if (!Approvals(services.db)
                            .approve(http::required_string(body, "token", "token is required"), user->id,
                                     company_of(body))) {
                       throw http::errors::not_found("signin/link_not_found", "Ожидающий вход не найден.");
                   }
                   return http::no_content();
               });

    // {token}: the phone refuses the sign-in.
    router.add(
        "POST", "/_test/device-links/reject", http::Access::TestControl, [&services](http::Call& call) {
            const auto body = http::json_body(call.request);
            // Needs no login, since a refusal is tied to the waiting token and not to a person.
            if (!Approvals(services.db).reject(http::required_string(body, "token", "token is required"))) {
                throw http::errors::not_found("signin/link_not_found", "Ожидающий вход не найден.");
            }
            return http::no_content();
        });
}

}  // namespace velmo::signin
