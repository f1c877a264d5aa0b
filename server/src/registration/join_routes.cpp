/*
 * Lets the holder of a team link see which company and role it leads to, and then join. Both
 * routes resolve the token through live_link, which limits requests per client and answers 404
 * when no live link matches. Joining then checks the fields, refuses staff logins, checks the
 * e-mailed code, and in one transaction finds or creates the account and adds the membership. The
 * company's connected clients are told after the commit.
 */
#include <nlohmann/json.hpp>

#include "accounts/directory.h"
#include "common/encoding.h"
#include "http/errors.h"
#include "http/json.h"
#include "live/hub.h"
#include "registration/routes.h"
#include "signin/email_codes.h"
#include "signin/staff.h"
#include "team/team_links.h"

namespace velmo::registration {

namespace {

http::ApiError unknown_link() {
    return {404, "unknown_code", "Ссылка больше не действует. Новую ссылку выдает руководитель компании."};
}

// Falls back to the slug when the company has no such role, so the preview still has something to
// show.
std::string role_name(store::Database& db, const std::string& company_id, const std::string& slug) {
    const auto row =
        db.query_one("SELECT name FROM roles WHERE company_id = ? AND slug = ?", {company_id, slug});
    return row ? row->text(0) : slug;
}

// The request is counted before the token is looked up, so misses use up the limit too. Preview
// and join share one counter per client address.
team::TeamLink live_link(Services& services, const http::Call& call, const nlohmann::json& body) {
    // Tokens are long random values, but guessing is still limited per client.
    if (!signin::Throttle(services.db).hit("team-link-client:" + call.request.remote, 60, 600, 600))
        throw http::ApiError(429, "auth/too_many_requests", "Слишком много запросов. Повторите позже.");
    const auto link = team::TeamLinks(services.db).live(http::optional_string(body, "token").value_or(""));
    if (!link) throw unknown_link();
    return *link;
}

}  // namespace

void add_join_routes(http::Router& router, Services& services, const signin::SigninConfig& config) {
    router.add(
        "POST", "/auth/company/team-link/preview", http::Access::Public, [&services](http::Call& call) {
            const auto link = live_link(services, call, http::json_body(call.request));
            return http::json_response(
                {{"company", accounts::Directory(services.db).company_name(link.company_id).value_or("")},
                 {"company_id", link.company_id},
                 {"role", link.role},
                 {"role_name", role_name(services.db, link.company_id, link.role)}});
        });

    // Makes the holder of the link and of a code sent to the address a member with the link's role. The code
    // is only checked here: the sign-in that follows spends it.
    router.add(
        "POST", "/auth/company/team-link/join", http::Access::Public, [&services, &config](http::Call& call) {
            const auto body = http::json_body(call.request);
            const auto link = live_link(services, call, body);
            const std::string email = signin::required_email(body);
            // Trimming comes first, so a name of blanks counts as missing. The limit of 150 is in
            // characters, not bytes: a Cyrillic name of 100 letters takes 200 bytes and still
            // passes.
            const std::string name(trim(http::optional_string(body, "full_name").value_or("")));
            if (name.empty() || !is_clean_utf8(name) || utf8_length(name) > 150)
                throw http::errors::invalid_field("full_name", "Укажите имя, фамилию и почту.");
            const std::string code(trim(http::optional_string(body, "email_code").value_or("")));
            // Refused before the code is looked at, so a staff address does not use up a try.
            if (signin::StaffOperators(services.db).by_login(email)) {
                throw http::ApiError(403, "platform_operator",
                                     "Аккаунт штаба нельзя подключить к команде компании.");
            }

            signin::Throttle throttle(services.db);
            // The same key and limits as require_code in routes.cpp: wrong codes typed while
            // joining and while registering add up for one address. Change the two places
            // together.
            const std::string key = "code-check:" + email;
            if (throttle.blocked(key))
                throw http::ApiError(429, "auth/account_locked",
                                     "Слишком много неудачных попыток. Повторите позже.");
            const http::ApiError wrong(400, "auth/invalid_code",
                                       "Код неверный или истек. Проверьте код или получите новый.");
            switch (signin::EmailCodes(services.db, config.key).check(email, code, false)) {
                case signin::EmailCodes::Check::Passed:
                    break;
                case signin::EmailCodes::Check::Wrong:
                    // When fail reports false the address has just reached its limit, and this
                    // same request already gets the lock answer instead of "wrong code".
                    if (!throttle.fail(key, 10, 3600, 900))
                        throw http::ApiError(429, "auth/account_locked",
                                             "Слишком много неудачных попыток. Повторите позже.");
                    throw wrong;
                case signin::EmailCodes::Check::TooManyTries:
                    throw http::ApiError(429, "auth/too_many_attempts",
                                         "Слишком много попыток. Запросите новый код.");
                // Answered like a wrong code, but not counted as a failure of the address.
                case signin::EmailCodes::Check::Missing:
                    throw wrong;
            }

            accounts::Directory directory(services.db);
            {
                // The account and membership are read inside the transaction that may add them, so
                // the decision and the inserts belong together.
                auto tx = services.db.transaction();
                auto user = directory.user_by_login(email);
                if (user && user->disabled) {
                    throw http::ApiError(403, "auth/account_disabled",
                                         "Аккаунт отключен. Обратитесь к администратору компании.");
                }
                // Empty both for an address without an account and for an account outside this
                // company.
                const auto membership =
                    user ? services.db.query_one(
                               "SELECT status FROM memberships WHERE company_id = ? AND user_id = ?",
                               {link.company_id, user->id})
                         : std::nullopt;
                // A link does not restore access that was switched off; the request ends here with
                // nothing written.
                if (membership && membership->text(0) != "active") {
                    throw http::ApiError(403, "team_link/access_disabled",
                                         "Доступ отключен. Восстановить его может администратор компании.");
                }
                // An active member passes through unchanged: someone who is already an admin and
                // opens a link for a lesser role keeps the roles they had.
                if (!membership) {
                    // The name from the request is used for a new account alone; an existing
                    // account keeps its own.
                    const auto user_id = user ? user->id : directory.create_user(email, name, "");
                    directory.add_member(link.company_id, user_id, {link.role});
                }
                tx.commit();
            }
            // Sent after the commit, so a client that reloads its user list on this event finds
            // the new member.
            services.hub.to_company(link.company_id, "resource_changed", {{"resource", "users"}});
            return http::json_response(
                {{"company", link.company_id},
                 {"company_name", directory.company_name(link.company_id).value_or("")}});
        });
}

}  // namespace velmo::registration
