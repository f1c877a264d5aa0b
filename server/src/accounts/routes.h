#pragma once

#include "app/services.h"
#include "http/router.h"

namespace velmo::accounts {

// POST /auth/refresh (signing in is the sign-in area's: server/src/signin/).
void add_auth_routes(http::Router& router, Services& services);
// GET, PATCH /users/me; GET /users/me/capabilities; POST /users/me/change-password.
void add_me_routes(http::Router& router, Services& services);
// GET /users; PUT /users/{id}/roles.
void add_team_routes(http::Router& router, Services& services);

}  // namespace velmo::accounts
