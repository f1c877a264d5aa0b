#include "testing/control_routes.h"

#include <nlohmann/json.hpp>

#include "accounts/directory.h"
#include "common/clock.h"
#include "common/encoding.h"
#include "http/errors.h"
#include "http/json.h"
#include "live/hub.h"
#include "store/database.h"

namespace velmo::testing {

namespace {

std::int64_t user_id_of(accounts::Directory& directory, const nlohmann::json& body) {
    const auto login = to_lower_ascii(trim(http::required_string(body, "login", "login is required")));
    const auto user = directory.user_by_login(login);
    if (!user) throw http::errors::not_found("users/not_found", "Пользователь не найден.");
    return user->id;
}

}  // namespace

void add_control_routes(http::Router& router, Services& services) {
    // {status: "active" | "suspended"}
    router.add("POST", "/_test/companies/{id}/status", http::Access::TestControl, [&services](http::Call& call) {
        const auto body = http::json_body(call.request);
        const auto status = http::required_string(body, "status", "status is required");
        if (status != "active" && status != "suspended") throw http::errors::invalid_field("status", "active or suspended");
        if (services.db.execute("UPDATE companies SET status = ? WHERE id = ?", {status, call.param("id")}) == 0) {
            throw http::errors::not_found("companies/not_found", "Компания не найдена.");
        }
        return http::no_content();
    });

    // {login, company, roles?, pdnAccepted?}: adds the membership when missing, then applies what is given.
    router.add("POST", "/_test/memberships", http::Access::TestControl, [&services](http::Call& call) {
        const auto body = http::json_body(call.request);
        accounts::Directory directory(services.db);
        const auto user_id = user_id_of(directory, body);
        const auto company = http::required_string(body, "company", "company is required");
        if (!directory.company_name(company)) throw http::errors::not_found("companies/not_found", "Компания не найдена.");
        std::vector<std::string> roles = body.value("roles", std::vector<std::string>{});
        if (!directory.is_member(company, user_id)) directory.add_member(company, user_id, {});
        if (body.contains("roles")) {
            if (!directory.set_roles(company, user_id, roles)) {
                throw http::ApiError(409, "users/last_admin", "Нельзя снять роль с единственного администратора.");
            }
            services.hub.to_user(company, user_id, "resource_changed", {{"resource", "capabilities"}});
        }
        if (body.contains("pdnAccepted")) {
            if (body.at("pdnAccepted").get<bool>()) {
                directory.accept_pdn(company, user_id);
            } else {
                services.db.execute(
                    "UPDATE memberships SET pdn_accepted_version = NULL, pdn_accepted_at = NULL "
                    "WHERE company_id = ? AND user_id = ?",
                    {company, user_id});
            }
        }
        return http::json_response(directory.user_view(company, user_id));
    });

    // {login, passwordChangeRequired?, disabled?}
    router.add("POST", "/_test/users", http::Access::TestControl, [&services](http::Call& call) {
        const auto body = http::json_body(call.request);
        accounts::Directory directory(services.db);
        const auto user_id = user_id_of(directory, body);
        if (body.contains("passwordChangeRequired")) {
            services.db.execute("UPDATE users SET password_change_required = ?, updated_at = ? WHERE id = ?",
                                {std::int64_t{body.at("passwordChangeRequired").get<bool>() ? 1 : 0}, now_iso(),
                                 user_id});
        }
        if (body.contains("disabled")) {
            services.db.execute("UPDATE users SET disabled = ?, updated_at = ? WHERE id = ?",
                                {std::int64_t{body.at("disabled").get<bool>() ? 1 : 0}, now_iso(), user_id});
        }
        return http::no_content();
    });
}

}  // namespace velmo::testing
