#pragma once

#include "app/services.h"
#include "http/router.h"
#include "signin/config.h"

namespace velmo::registration {

// Registration, company creation, requisites by INN and setting a password from a reset or invitation
// link. `config` carries the sign-in area's key and the registration switches.
void add_routes(http::Router& router, Services& services, const signin::SigninConfig& config);

// Joining a company with its team link.
void add_join_routes(http::Router& router, Services& services, const signin::SigninConfig& config);

}  // namespace velmo::registration
