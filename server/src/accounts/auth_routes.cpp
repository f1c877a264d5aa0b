#include <nlohmann/json.hpp>

#include "accounts/directory.h"
#include "accounts/passwords.h"
#include "accounts/routes.h"
#include "accounts/sessions.h"
#include "common/encoding.h"
#include "http/errors.h"
#include "http/json.h"

namespace velmo::accounts {

namespace {

http::ApiError invalid_credentials() {
    return {401, "auth/invalid_credentials", "Неверный логин или пароль."};
}

// Spends the same time on an unknown login as on a wrong password, so answers do not reveal accounts.
bool verify_or_waste_time(const std::optional<User>& user, const std::string& password) {
    static const std::string decoy = hash_password("decoy-password-for-unknown-logins");
    if (!user || user->password_hash.empty()) {
        verify_password(decoy, password);
        return false;
    }
    return verify_password(user->password_hash, password);
}

}  // namespace

void add_auth_routes(http::Router& router, Services& services) {
    router.add("POST", "/auth/login", http::Access::Public, [&services](http::Call& call) {
        const auto body = http::json_body(call.request);
        const std::string login =
            to_lower_ascii(trim(http::required_string(body, "login", "Введите почту или логин и пароль.")));
        const std::string password =
            http::required_string(body, "password", "Введите почту или логин и пароль.");
        const auto company = http::optional_string(body, "company");
        if (login.size() > 254 || password.size() > 1024) throw invalid_credentials();

        Directory directory(services.db);
        const auto user = directory.user_by_login(login);
        if (!verify_or_waste_time(user, password)) throw invalid_credentials();
        if (user->disabled) {
            throw http::ApiError(403, "auth/account_disabled",
                                 "Аккаунт отключен. Обратитесь к администратору компании.");
        }
        const auto memberships = directory.active_memberships(user->id);
        if (memberships.empty()) {
            throw http::ApiError(403, "auth/no_company",
                                 "Аккаунт не привязан к компании. Доступ выдает администратор компании.");
        }
        std::string chosen;
        if (company && !company->empty()) {
            for (const auto& m : memberships) {
                if (m.company_id == *company) chosen = m.company_id;
            }
            if (chosen.empty())
                throw http::ApiError(403, "auth/company_forbidden", "Нет доступа к выбранной компании.");
        } else if (memberships.size() == 1) {
            chosen = memberships.front().company_id;
        } else {
            nlohmann::json companies = nlohmann::json::array();
            for (const auto& m : memberships) {
                companies.push_back({{"schema_name", m.company_id}, {"company_name", m.company_name}});
            }
            return http::json_response({{"requires_company_selection", true}, {"companies", companies}});
        }
        return http::json_response(
            services.sessions.open(user->id, chosen, call.request.header("user-agent")));
    });

    router.add("POST", "/auth/refresh", http::Access::Public, [&services](http::Call& call) {
        const auto body = http::json_body(call.request);
        const auto token = http::optional_string(body, "refresh_token");
        if (!token) throw http::ApiError(401, "auth/invalid_refresh_token", "Сеанс завершен. Войдите снова.");
        return http::json_response(services.sessions.renew(*token));
    });
}

}  // namespace velmo::accounts
