/*
 * Handles self-service registration: opening an account by an e-mailed code, connecting a new
 * company, and setting a password from a link. Handlers check the request first, then limits and
 * credentials, and write to the database last, with several related writes grouped in one
 * transaction. The throttle counters and e-mailed codes live in the database and are shared with
 * joining by a team link. Live connections and the outbox are told about a change after it is
 * committed. The services and config are captured by reference, so both must outlive the router.
 */
#include "registration/routes.h"

#include <nlohmann/json.hpp>

#include "accounts/directory.h"
#include "accounts/passwords.h"
#include "accounts/sessions.h"
#include "common/clock.h"
#include "common/crypto.h"
#include "common/encoding.h"
#include "http/errors.h"
#include "http/json.h"
#include "live/hub.h"
#include "outbox/outbox.h"
#include "registration/requisites.h"
#include "signin/email_codes.h"
#include "signin/flow.h"
#include "team/invitations.h"

namespace velmo::registration {

namespace {

using signin::EmailCodes;

// Failed passwords per login in credentials_owner; kLockSeconds serves there as both the counting
// window and the lock.
constexpr int kLoginFailures = 10;
constexpr std::int64_t kLockSeconds = 900;
// The join route in join_routes.cpp repeats these limits as plain numbers for the same counter, so
// keep them equal.
constexpr int kCodeFailures = 10;
constexpr std::int64_t kCodeFailureWindowSeconds = 3600;
constexpr int kCompaniesPerClientPerDay = 5;
constexpr std::int64_t kDaySeconds = std::int64_t{24} * 3600;

http::ApiError feature_unavailable() {
    return {501, "auth/feature_unavailable",
            "Регистрация сейчас недоступна. Доступ выдает администратор компании."};
}
http::ApiError too_many_requests() {
    return {429, "auth/too_many_requests", "Слишком много запросов. Повторите позже."};
}
http::ApiError account_locked() {
    return {429, "auth/account_locked", "Слишком много неудачных попыток. Повторите позже."};
}
http::ApiError invalid_code() {
    return {400, "auth/invalid_code", "Неверный или истекший код. Запросите новый."};
}
http::ApiError inn_required() { return {400, "selfserve/inn_required", "Проверьте ИНН организации или ИП."}; }
http::ApiError requisites_invalid() {
    return {400, "selfserve/requisites_invalid", "Проверьте КПП, ОГРН и реквизиты компании."};
}

// A missing field and a blank one both come back as empty text, so callers need a single check.
std::string text_field(const nlohmann::json& body, const char* field) {
    return std::string(trim(http::optional_string(body, field).value_or("")));
}

// A person's name: required, clean, at most 150 characters.
std::string person_name(const nlohmann::json& body, const char* field) {
    std::string name = text_field(body, field);
    if (name.empty() || !is_clean_utf8(name) || utf8_length(name) > 150)
        throw http::errors::invalid_field(field, "Укажите имя и фамилию.");
    return name;
}

// The login is passed along so that the password can be judged against it. The reason goes into
// the error's details, where the client can read it.
void refuse_weak(const std::string& password, const std::string& login) {
    if (const auto reason = accounts::weak_password_reason(password, login)) {
        throw http::ApiError(400, "auth/weak_password",
                             "Пароль не соответствует требованиям. Используйте другой пароль.",
                             {{"reason", *reason}});
    }
}

// Checks an e-mailed code; wrong codes of one address add up (the sign-in page counts the same key).
void require_code(signin::Throttle& throttle, EmailCodes& codes, const std::string& email,
                  const std::string& code, bool spend) {
    const std::string key = "code-check:" + email;
    // Tested before the code itself, so requests during a lock do not use up the tries of a code.
    if (throttle.blocked(key)) throw account_locked();
    switch (codes.check(email, code, spend)) {
        case EmailCodes::Check::Passed:
            // A correct code forgets the earlier mistakes of the address.
            throttle.clear(key);
            return;
        case EmailCodes::Check::Wrong:
            // A false result means this failure reached the limit, so the caller learns of the
            // lock at once.
            if (!throttle.fail(key, kCodeFailures, kCodeFailureWindowSeconds, kLockSeconds))
                throw account_locked();
            throw invalid_code();
        // The limit of the code itself, apart from the address's counter, which is not raised
        // here. A new code is the way out.
        case EmailCodes::Check::TooManyTries:
            throw http::ApiError(429, "auth/too_many_attempts",
                                 "Слишком много попыток. Запросите новый код.");
        // No code to compare with: the answer is the same as for a wrong one, but no failure is
        // counted.
        case EmailCodes::Check::Missing:
            break;
    }
    throw invalid_code();
}

std::string device_of(const http::Call& call) { return std::string(call.request.header("user-agent")); }

// The person behind the kept credentials of a company creation: a login and password, or an e-mail and the
// code it received (also one a sign-in already spent when it found no company).
accounts::User credentials_owner(Services& services, const signin::SigninConfig& config,
                                 signin::Throttle& throttle, const nlohmann::json& body) {
    accounts::Directory directory(services.db);
    const http::ApiError wrong(401, "auth/invalid_credentials", "Неверный логин или пароль.");
    // The presence of "login" picks the way of proof. Once it is given, a failure ends the request
    // and does not fall through to the e-mailed code.
    if (const auto login_given = http::optional_string(body, "login")) {
        const std::string login = signin::normal_login(*login_given);
        const std::string password = http::optional_string(body, "password").value_or("");
        // Oversized input is turned away here, before the lookup and the password hashing.
        if (login.empty() || password.empty() || login.size() > 254 || password.size() > 1024) throw wrong;
        const std::string key = "login:" + login;
        if (throttle.blocked(key)) throw account_locked();
        const auto user = directory.user_by_login(login);
        // An unknown login and a wrong password are counted and answered alike.
        if (!user || !accounts::verify_password(user->password_hash, password)) {
            // Counts failures alone: a successful sign-in does not reach this line and clears the
            // counter below.
            if (!throttle.hit(key, kLoginFailures, kLockSeconds, kLockSeconds)) throw account_locked();
            throw wrong;
        }
        throttle.clear(key);
        return *user;
    }
    const std::string email = signin::required_email(body);
    const std::string code = text_field(body, "email_code");
    EmailCodes codes(services.db, config.key);
    // The grant is tried first, because a code that a sign-in has already spent would fail the
    // ordinary check. Without a grant the code must pass require_code, which spends it.
    if (!codes.take_company_grant(email, code)) require_code(throttle, codes, email, code, true);
    const auto user = directory.user_by_login(email);
    // A code proves control of the address, and people without an account can receive one too, so
    // the account must still be looked up.
    if (!user) throw wrong;
    return *user;
}

void add_register_routes(http::Router& router, Services& services, const signin::SigninConfig& config) {
    // Tells whether an address already has an account, so it is limited per client and per address.
    router.add("POST", "/auth/register/check-email", http::Access::Public,
               [&services, &config](http::Call& call) {
                   if (!config.email_registration) throw feature_unavailable();
                   const std::string email = signin::required_email(http::json_body(call.request));
                   signin::Throttle throttle(services.db);
                   // The client is counted first. Once it is over its limit, the second test is
                   // skipped and the address's own counter is not raised.
                   if (!throttle.hit("register-check-client:" + call.request.remote, 20, 600, 600) ||
                       !throttle.hit("register-check:" + email, 5, 600, 600)) {
                       throw too_many_requests();
                   }
                   if (accounts::Directory(services.db).user_by_login(email)) {
                       throw http::ApiError(409, "auth/email_taken",
                                            "Аккаунт с этой почтой уже существует. Перейдите ко входу.");
                   }
                   // An empty success means the address is free; a taken one gets 409 above.
                   return http::no_content();
               });

    router.add("POST", "/auth/register/send-code", http::Access::Public,
               [&services, &config](http::Call& call) {
                   if (!config.email_registration) throw feature_unavailable();
                   const std::string email = signin::required_email(http::json_body(call.request));
                   signin::Throttle throttle(services.db);
                   // Comes before issuing, so a refused request creates no code and writes no
                   // message.
                   signin::limit_code_requests(throttle, email, call.request.remote);
                   // Issued without looking for an existing account; the register route refuses a
                   // taken address later.
                   const std::string code = EmailCodes(services.db, config.key).issue(email);
                   services.outbox.write(
                       "signup_code", email, "Код подтверждения почты в Velmo",
                       "Ваш код для регистрации в Velmo: " + code +
                           "\n\nКод действует 10 минут. Если вы не регистрировались в Velmo, ничего не "
                           "делайте.");
                   return http::no_content();
               });

    router.add("POST", "/auth/register", http::Access::Public, [&services, &config](http::Call& call) {
        if (!config.email_registration) throw feature_unavailable();
        const auto body = http::json_body(call.request);
        const std::string email = signin::required_email(body);
        const std::string name = person_name(body, "name");
        const std::string password = http::optional_string(body, "password").value_or("");
        const std::string code = text_field(body, "code");
        // The password and the address are checked before the code, because a correct code is
        // spent. Someone refused for a weak password can try again with the same code.
        refuse_weak(password, email);
        accounts::Directory directory(services.db);
        if (directory.user_by_login(email)) {
            throw http::ApiError(409, "auth/email_taken",
                                 "Аккаунт с этой почтой уже существует. Перейдите ко входу.");
        }
        signin::Throttle throttle(services.db);
        EmailCodes codes(services.db, config.key);
        require_code(throttle, codes, email, code, true);
        directory.create_user(email, name, accounts::hash_password(password));
        // Returns the address alone and opens no session; signing in is a separate step.
        return http::json_response(201, {{"email", email}});
    });
}

void add_company_routes(http::Router& router, Services& services, const signin::SigninConfig& config) {
    router.add(
        "GET", "/auth/company/requisites", http::Access::Public, [&services, &config](http::Call& call) {
            if (!config.company_creation) throw feature_unavailable();
            const auto query = call.query();
            const auto inn_it = query.find("inn");
            const std::string inn = inn_it == query.end() ? "" : std::string(trim(inn_it->second));
            // A malformed INN is refused before the request is counted, so typing mistakes do not
            // use up the client's limit.
            if (!inn_shaped(inn)) throw inn_required();
            if (!signin::Throttle(services.db).hit("requisites-client:" + call.request.remote, 60, 600, 600))
                throw too_many_requests();
            const auto found = requisites_by_inn(inn);
            // Not finding the INN does not prevent registration: create-company accepts requisites
            // entered by hand, or none.
            if (!found) {
                throw http::errors::not_found("selfserve/requisites_not_found",
                                              "Не удалось найти реквизиты. Данные можно заполнить вручную.");
            }
            return http::json_response(*found);
        });

    router.add("POST", "/auth/create-company", http::Access::Public, [&services, &config](http::Call& call) {
        if (!config.company_creation) throw feature_unavailable();
        const auto body = http::json_body(call.request);
        // The form is checked in full before the credentials, since proving them may spend an
        // e-mailed code. A mistake in the name or INN therefore costs no code.
        const std::string full_name = person_name(body, "full_name");
        const std::string company_name = text_field(body, "company_name");
        if (company_name.empty() || !is_clean_utf8(company_name) || utf8_length(company_name) > 300)
            throw http::ApiError(400, "selfserve/name_required", "Укажите название компании.");
        const std::string inn = text_field(body, "inn");
        if (!inn_shaped(inn)) throw inn_required();
        // Optional: a blank name passes and is stored as NULL.
        const std::string head = text_field(body, "head_full_name");
        if (!is_clean_utf8(head) || utf8_length(head) > 200)
            throw http::errors::invalid_field("head_full_name", "Проверьте ФИО руководителя.");
        std::optional<nlohmann::json> requisites;
        // An explicit null is treated like a missing field.
        if (const auto it = body.find("requisites"); it != body.end() && !it->is_null()) {
            requisites = clean_requisites(*it);
            // Requisites looked up for another INN than the one typed are not this company's.
            if (!requisites || (*requisites)["inn"] != inn) throw requisites_invalid();
        }
        // An INN outside the register passes this test. 2310000035 is listed as liquidated and is
        // refused.
        if (const auto known = requisites_by_inn(inn); known && (*known)["status"] == "LIQUIDATED") {
            // The INN names a company that no longer exists.
            throw http::ApiError(400, "selfserve/inn_required", "Деятельность прекращена. Проверьте ИНН.");
        }
        // Gives a readable answer in the usual case. If two requests pass it together, the UNIQUE
        // constraint on inn still lets just one of them insert its row.
        if (services.db.query_one("SELECT 1 FROM registered_companies WHERE inn = ?", {inn})) {
            throw http::ApiError(409, "selfserve/company_exists",
                                 "Компания с этим ИНН уже подключена. Доступ выдает администратор компании.");
        }

        signin::Throttle throttle(services.db);
        const auto user = credentials_owner(services, config, throttle, body);
        if (user.disabled) {
            throw http::ApiError(403, "auth/account_disabled",
                                 "Аккаунт отключен. Обратитесь к администратору компании.");
        }
        accounts::Directory directory(services.db);
        // Looks at active memberships, so one that was switched off does not stop the person from
        // connecting a company of their own.
        if (!directory.active_memberships(user.id).empty()) {
            throw http::ApiError(409, "auth/already_has_company",
                                 "Аккаунт уже подключен к компании. Перейдите ко входу.");
        }
        // Counted after the checks above, so refused forms and wrong credentials do not use up the
        // daily five. An attempt that fails later, while being stored, has already been counted.
        if (!throttle.hit("company-create:" + call.request.remote, kCompaniesPerClientPerDay, kDaySeconds,
                          kDaySeconds)) {
            throw http::ApiError(429, "selfserve/daily_limit",
                                 "Лимит регистраций на сегодня исчерпан. Повторите завтра.");
        }

        // Six random bytes become 12 hex digits, so an id is 14 characters long with its prefix.
        const std::string company_id = "c-" + hex_encode(random_bytes(6));
        {
            // The company, its first admin, the consent, the person's name and the INN record are
            // committed together. The company row must come first, because registered_companies
            // refers to it.
            auto tx = services.db.transaction();
            directory.create_company(company_id, company_name, "Europe/Moscow");
            directory.add_member(company_id, user.id, {"admin"});
            // The form the company was created with states the terms and the privacy policy.
            directory.accept_pdn(company_id, user.id);
            // The name typed in this form replaces the one the account had.
            services.db.execute("UPDATE users SET name = ?, updated_at = ? WHERE id = ?",
                                {full_name, now_iso(), user.id});
            // Stores the cleaned requisites as JSON text, not the object as it was sent, along
            // with the client's address.
            services.db.execute(
                "INSERT INTO registered_companies (company_id, inn, head_full_name, requisites, created_by, "
                "created_from, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
                {company_id, inn, head.empty() ? store::Value(nullptr) : store::Value(head),
                 requisites ? store::Value(requisites->dump()) : store::Value(nullptr), user.id,
                 call.request.remote, now_iso()});
            tx.commit();
        }
        // The kept credentials were the first factor; the account's second factor still applies.
        signin::Flow flow(services, config);
        return http::json_response(flow.proceed(user.id, company_id, signin::kFirstFactor, device_of(call)));
    });
}

void add_password_routes(http::Router& router, Services& services) {
    // Both links set a password: a reset link (forgot-password) and an invitation, which also makes the
    // invited person a member.
    router.add("POST", "/auth/reset-password", http::Access::Public, [&services](http::Call& call) {
        const auto body = http::json_body(call.request);
        const std::string token = http::optional_string(body, "token").value_or("");
        const std::string password = http::optional_string(body, "newPassword").value_or("");
        const http::ApiError invalid_token(400, "auth/invalid_token",
                                           "Ссылка уже использована или устарела.");
        // Checked before the token is hashed or looked up. The same error serves every later case
        // of an unusable link, so the answer does not tell them apart.
        if (token.empty() || token.size() > 128) throw invalid_token;
        if (!signin::Throttle(services.db).hit("reset-client:" + call.request.remote, 30, 600, 600))
            throw too_many_requests();

        std::int64_t user_id = 0;
        std::optional<team::Invitation> invitation;
        // Reset tokens are stored as SHA-256 hashes, so the token from the link is hashed before
        // the search. Used and expired links do not match.
        if (const auto row = services.db.query_one(
                "SELECT user_id FROM signin_password_resets WHERE token_hash = ? AND used_at IS NULL AND "
                "expires_at > ?",
                {sha256_hex(token), now_iso()})) {
            user_id = row->integer(0);
        } else if ((invitation = team::Invitations(services.db).pending(token))) {
            user_id = invitation->user_id;
        }
        accounts::Directory directory(services.db);
        // 0 means that neither kind of link matched, and the lookup is skipped.
        const auto user = user_id ? directory.user_by_id(user_id) : std::nullopt;
        if (!user || user->disabled) throw invalid_token;
        // Refused before anything is written, so the link stays usable for another try with a
        // stronger password.
        refuse_weak(password, user->email);

        {
            auto tx = services.db.transaction();
            // Also lifts the demand to change the password, since the person has just chosen one.
            services.db.execute(
                "UPDATE users SET password_hash = ?, password_change_required = 0, updated_at = ? WHERE id = "
                "?",
                {accounts::hash_password(password), now_iso(), user->id});
            // Every reset link of the account is spent: the password they were for is set.
            services.db.execute(
                "UPDATE signin_password_resets SET used_at = ? WHERE user_id = ? AND used_at IS NULL",
                {now_iso(), user->id});
            // Accepting the invitation and adding the member share the transaction with the
            // password, so the link is not spent without its effect.
            if (invitation) {
                team::Invitations(services.db).accept(invitation->id);
                // An existing membership is left as it is, whatever its status, and the
                // invitation's roles are not added to it.
                if (!services.db.query_one("SELECT 1 FROM memberships WHERE company_id = ? AND user_id = ?",
                                           {invitation->company_id, user->id})) {
                    directory.add_member(invitation->company_id, user->id, invitation->roles);
                }
            }
            tx.commit();
        }
        // Whoever knew the old password is signed out everywhere, live connections included.
        services.sessions.end_others(user->id, 0);
        services.hub.close_user(user->id);
        // An invitation changes the company's list of people, so its clients are told to reload
        // it. A reset concerns the account's owner, who gets a notice in case someone else used
        // the link.
        if (invitation) {
            services.hub.to_company(invitation->company_id, "resource_changed", {{"resource", "users"}});
        } else {
            services.outbox.write(
                "password-changed", user->email, "Пароль изменен",
                "Здравствуйте, " + user->name +
                    "!\n\nПароль для входа в Velmo изменен по ссылке из письма. Если это были "
                    "не вы, обратитесь к администратору компании.");
        }
        // No session is opened: the person signs in with the new password.
        return http::json_response({{"email", user->email}});
    });
}

}  // namespace

// Call once per router. The password routes take no config, because they work with links and not
// with e-mailed codes.
void add_routes(http::Router& router, Services& services, const signin::SigninConfig& config) {
    add_register_routes(router, services, config);
    add_company_routes(router, services, config);
    add_password_routes(router, services);
}

}  // namespace velmo::registration
