/*
 * Serves the list of a company's people and the change of one person's roles. Both handlers take
 * the company from the authenticated caller, not from the request, which keeps them within that
 * company. The role change validates the whole list before writing, then tells live clients what
 * to reload.
 */
#include <nlohmann/json.hpp>

#include "accounts/directory.h"
#include "accounts/routes.h"
#include "http/errors.h"
#include "http/json.h"
#include "live/hub.h"

namespace velmo::accounts {

namespace {

http::ApiError user_not_found() { return http::errors::not_found("users/not_found", "Сотрудник не найден."); }

// Accepts decimal digits only, at most 18 of them: the largest such value, 999999999999999999,
// fits a signed 64-bit integer, so stoll cannot overflow. Anything else gets the same answer as an
// unknown person.
std::int64_t user_id_param(const http::Call& call) {
    const std::string& text = call.param("id");
    if (text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) throw user_not_found();
    return std::stoll(text);
}

}  // namespace

void add_team_routes(http::Router& router, Services& services) {
    // The people of the company for pickers and names: any member may read them.
    router.add("GET", "/users", http::Access::Member, [&services](http::Call& call) {
        return http::json_response(Directory(services.db).members(call.who().company_id));
    });

    router.add("PUT", "/users/{id}/roles", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        Directory directory(services.db);
        const std::int64_t user_id = user_id_param(call);
        // Another company's person is simply not found here.
        if (!directory.is_member(who.company_id, user_id)) throw user_not_found();
        // Checked after membership, so an id outside the company gives "not found" whether or not
        // the caller may manage users.
        if (!directory.has_right(who.company_id, who.user_id, "users.manage"))
            throw http::errors::forbidden();

        const auto body = http::json_body(call.request);
        const auto roles_it = body.find("roles");
        if (roles_it == body.end() || !roles_it->is_array()) {
            throw http::errors::invalid_field("roles", "Оставьте хотя бы одну роль.");
        }
        std::vector<std::string> roles;
        for (const auto& role : *roles_it) {
            if (!role.is_string()) throw http::errors::invalid_field("roles", "Некорректный список ролей.");
            const auto slug = role.get<std::string>();
            // Roles are looked up in the caller's company. The first unknown slug stops the
            // request with nothing written, and its name goes back in the error.
            if (!directory.role_exists(who.company_id, slug)) {
                throw http::ApiError(400, "users/unknown_role", "Такой роли нет в компании.",
                                     {{"role", slug}});
            }
            roles.push_back(slug);
        }
        if (roles.empty()) throw http::errors::invalid_field("roles", "Оставьте хотя бы одну роль.");

        // A false result means the change would leave the company without an administrator, and is
        // answered with 409.
        if (!directory.set_roles(who.company_id, user_id, roles)) {
            throw http::ApiError(409, "users/last_admin",
                                 "Это единственный администратор — нельзя снять роль администратора.");
        }
        // Sent after the roles are stored, so a client that reloads on the event reads the new
        // state. The person concerned is told to refresh their capabilities, the whole company its
        // list of users.
        services.hub.to_user(who.company_id, user_id, "resource_changed", {{"resource", "capabilities"}});
        services.hub.to_company(who.company_id, "resource_changed", {{"resource", "users"}, {"id", user_id}});
        return http::json_response(directory.user_view(who.company_id, user_id));
    });
}

}  // namespace velmo::accounts
