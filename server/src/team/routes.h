#pragma once

#include <string>

#include "app/services.h"
#include "http/router.h"

namespace velmo::team {

// The managers' side: the team link, personal invitations, join requests. `link_origin` is read when a
// request comes, so it may be filled in after the routes are added.
void add_routes(http::Router& router, Services& services, const std::string& link_origin);

}  // namespace velmo::team
