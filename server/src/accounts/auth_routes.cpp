/*
 * Registers the public endpoint that passes a refresh token to the session store and returns the
 * result of renew as JSON.
 */
#include <nlohmann/json.hpp>

#include "accounts/routes.h"
#include "accounts/sessions.h"
#include "http/errors.h"
#include "http/json.h"

namespace velmo::accounts {

void add_auth_routes(http::Router& router, Services& services) {
    router.add("POST", "/auth/refresh", http::Access::Public, [&services](http::Call& call) {
        const auto body = http::json_body(call.request);
        const auto token = http::optional_string(body, "refresh_token");
        // No token in the body ends in a 401 before renew is called.
        if (!token) throw http::ApiError(401, "auth/invalid_refresh_token", "Сеанс завершен. Войдите снова.");
        return http::json_response(services.sessions.renew(*token));
    });
}

}  // namespace velmo::accounts
