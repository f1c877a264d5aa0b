/*
 * Adds the HTTP endpoints with which a company's managers handle the team link, see join requests
 * and invite people. Each handler first checks the "users.manage" right and takes the company from
 * the caller, not from the request. Handlers that change something then tell the company through
 * the hub, so that clients can reload. Inviting commits its database work before it writes the
 * mail, so a failed transaction sends nothing.
 */
#include "team/routes.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "accounts/directory.h"
#include "common/clock.h"
#include "common/encoding.h"
#include "http/errors.h"
#include "http/json.h"
#include "live/hub.h"
#include "outbox/outbox.h"
#include "team/invitations.h"
#include "team/team_links.h"

namespace velmo::team {

namespace {

// Throws instead of returning a result, so a handler goes no further when the right is missing.
void require_right(accounts::Directory& directory, const http::Caller& who, const char* right) {
    if (!directory.has_right(who.company_id, who.user_id, right)) throw http::errors::forbidden();
}

// A company that has no link gets the same three fields as one that has, with nulls. A disabled
// link still shows its token and role.
nlohmann::json link_view(const std::optional<TeamLink>& link) {
    if (!link) return {{"enabled", false}, {"token", nullptr}, {"role", nullptr}};
    return {{"enabled", link->enabled}, {"token", link->token}, {"role", link->role}};
}

bool email_shaped(const std::string& email) {
    const auto at = email.find('@');
    if (email.size() > 254 || at == std::string::npos || at == 0 ||
        email.find('@', at + 1) != std::string::npos)
        return false;
    const auto dot = email.find('.', at + 2);
    if (dot == std::string::npos || dot + 1 >= email.size()) return false;
    for (const char c : email) {
        // Refuses spaces and control characters, line breaks included. Without the cast, bytes of
        // non-ASCII letters would be negative where char is signed and be refused too.
        if (static_cast<unsigned char>(c) <= ' ') return false;
    }
    return is_clean_utf8(email);
}

// Returns the requested roles in their order, or throws if the list is absent, empty or names a
// role the caller's company does not have.
std::vector<std::string> roles_of(accounts::Directory& directory, const http::Caller& who,
                                  const nlohmann::json& body) {
    const auto it = body.find("roles");
    if (it == body.end() || !it->is_array() || it->empty())
        throw http::errors::invalid_field("roles", "Выберите хотя бы одну роль.");
    std::vector<std::string> roles;
    for (const auto& role : *it) {
        if (!role.is_string() || !directory.role_exists(who.company_id, role.get<std::string>())) {
            throw http::ApiError(400, "users/unknown_role", "Такой роли нет в компании.");
        }
        roles.push_back(role.get<std::string>());
    }
    // Making someone an administrator is for those who manage roles.
    if (std::find(roles.begin(), roles.end(), "admin") != roles.end() &&
        !directory.has_right(who.company_id, who.user_id, "roles.manage")) {
        throw http::ApiError(403, "admin_only", "Назначить роль администратора может только администратор.");
    }
    return roles;
}

}  // namespace

// The handlers keep references to `services` and `link_origin`, so both must outlive the router.
void add_routes(http::Router& router, Services& services, const std::string& link_origin) {
    router.add("GET", "/company/team-link", http::Access::Member, [&services](http::Call& call) {
        accounts::Directory directory(services.db);
        require_right(directory, call.who(), "users.manage");
        return http::json_response(link_view(TeamLinks(services.db).of_company(call.who().company_id)));
    });

    router.add("POST", "/company/team-link/rotate", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        accounts::Directory directory(services.db);
        require_right(directory, who, "users.manage");
        // The default role goes through the same checks as a given one, so a company without
        // "mechanic" gets the 400 answer.
        const std::string role =
            http::optional_string(http::json_body(call.request), "role").value_or("mechanic");
        if (!directory.role_exists(who.company_id, role))
            throw http::ApiError(400, "users/unknown_role", "Такой роли нет в компании.");
        // Existing in the company is not enough: rotate stores whatever role it receives, so this
        // is the place that keeps managing roles off a shared link.
        if (!TeamLinks::role_allowed(role)) {
            throw http::ApiError(400, "team_link/role_not_allowed",
                                 "По общей ссылке нельзя выдать роль администратора или директора.");
        }
        const auto link = TeamLinks(services.db).rotate(who.company_id, role, who.user_id);
        // The event names only the resource and leaves the token out; reading the token still
        // takes the GET route and its right.
        services.hub.to_company(who.company_id, "resource_changed", {{"resource", "team_link"}});
        return http::json_response(link_view(link));
    });

    router.add("DELETE", "/company/team-link", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        accounts::Directory directory(services.db);
        require_right(directory, who, "users.manage");
        TeamLinks links(services.db);
        // Without a link this changes nothing, and the view read back below is the empty one. With
        // a link, the token stays in the row, now disabled.
        links.disable(who.company_id, who.user_id);
        services.hub.to_company(who.company_id, "resource_changed", {{"resource", "team_link"}});
        return http::json_response(link_view(links.of_company(who.company_id)));
    });

    router.add("GET", "/company/join-requests", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        accounts::Directory directory(services.db);
        require_right(directory, who, "users.manage");
        nlohmann::json requests = nlohmann::json::array();
        // An expired request keeps the status 'pending' in the table, so the time has to be
        // compared as well. The id settles the order of requests created at the same moment.
        for (const auto& row : services.db.query(
                 "SELECT id, account_id, full_name, email, note, created_at, expires_at FROM join_requests "
                 "WHERE company_id = ? AND status = 'pending' AND expires_at > ? ORDER BY created_at, id",
                 {who.company_id, now_iso()})) {
            // The account is optional in the table, and its absence is passed on as a JSON null.
            requests.push_back(
                {{"id", row.integer(0)},
                 {"account_id", row.is_null(1) ? nlohmann::json(nullptr) : nlohmann::json(row.integer(1))},
                 {"full_name", row.text(2)},
                 {"email", row.text(3)},
                 {"note", row.text(4)},
                 {"created_at", row.text(5)},
                 {"expires_at", row.text(6)}});
        }
        return http::json_response({{"requests", requests}});
    });

    router.add("POST", "/users/invite", http::Access::Member, [&services, &link_origin](http::Call& call) {
        const auto& who = call.who();
        accounts::Directory directory(services.db);
        require_right(directory, who, "users.manage");
        const auto body = http::json_body(call.request);
        const std::string email = to_lower_ascii(trim(http::optional_string(body, "email").value_or("")));
        const std::string phone(trim(http::optional_string(body, "phone").value_or("")));
        const std::string name(trim(http::optional_string(body, "full_name").value_or("")));
        // Accounts are named by their e-mail here, so an invitation needs one.
        if (email.empty()) throw http::errors::invalid_field("email", "Укажите почту для приглашения.");
        if (!email_shaped(email)) throw http::errors::invalid_field("email", "Неверная почта.");
        // The phone is optional. It is checked for length and characters and returned in the
        // answer, but this handler does not store it.
        if (!phone.empty() &&
            (phone.size() > 32 || phone.find_first_not_of("+0123456789 ()-") != std::string::npos))
            throw http::ApiError(400, "invalid_phone", "Неверный формат номера.");
        // The limit counts characters, not bytes: 150 Cyrillic letters take 300 bytes in UTF-8 and
        // still fit.
        if (!is_clean_utf8(name) || utf8_length(name) > 150)
            throw http::errors::invalid_field("full_name", "Проверьте имя и фамилию.");
        // Checked before anything is written, so a wrong role leaves no new account behind.
        const auto roles = roles_of(directory, who, body);
        const std::string company_name = directory.company_name(who.company_id).value_or("");

        const auto existing = directory.user_by_login(email);
        nlohmann::json answer = {{"existing", false},
                                 {"email_sent", false},
                                 {"invite_link", nullptr},
                                 {"phone", phone.empty() ? nlohmann::json(nullptr) : nlohmann::json(phone)}};
        if (existing) {
            // An account can belong to several companies, so only membership in this one is a
            // conflict.
            if (services.db.query_one("SELECT 1 FROM memberships WHERE company_id = ? AND user_id = ?",
                                      {who.company_id, existing->id})) {
                throw http::ApiError(409, "users/already_member", "Этот человек уже в команде.");
            }
            {
                // The inner block ends the transaction before the mail and the event go out.
                auto tx = services.db.transaction();
                directory.add_member(who.company_id, existing->id, roles);
                tx.commit();
            }
            services.outbox.write(
                "team_added", existing->email, "Вас добавили в компанию в Velmo",
                "Здравствуйте, " + existing->name + "!\n\nВас добавили в команду компании " + company_name +
                    " в Velmo. Войдите с прежним паролем или по коду из письма:\n" + link_origin + "/login/");
            answer["existing"] = true;
        } else {
            // Declared outside the block because the mail, written after the commit, needs the raw
            // token, which the database does not hold.
            std::string token;
            {
                // The account and its invitation are saved together. If the account stayed without
                // the invitation, the next attempt would find it as an existing user and add it at
                // once, with no link to set a password. No membership is added here; the roles
                // wait in the invitation.
                auto tx = services.db.transaction();
                const auto user_id = directory.create_user(email, name.empty() ? email : name, "");
                token = Invitations(services.db).create(who.company_id, user_id, roles, who.user_id);
                tx.commit();
            }
            // The 7 days in the text repeat Invitations::kLifetimeSeconds, so change both
            // together.
            services.outbox.write("invitation", email, "Приглашение в Velmo",
                                  std::string("Здравствуйте") + (name.empty() ? "" : ", " + name) +
                                      "!\n\nВас пригласили в компанию " + company_name +
                                      " в Velmo. Чтобы создать пароль и войти, откройте ссылку:\n" +
                                      invitation_link(link_origin, token) + "\n\nСсылка действует 7 дней.");
            answer["email_sent"] = true;
        }
        services.hub.to_company(who.company_id, "resource_changed", {{"resource", "users"}});
        return http::json_response(answer);
    });
}

}  // namespace velmo::team
