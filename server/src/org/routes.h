#pragma once

#include "app/services.h"
#include "http/router.h"

namespace velmo::org {

// GET, PATCH /org-profile; GET /company/consent; POST /company/accept-pdn, /company/accept-offer;
// GET /company/onboarding.
void add_routes(http::Router& router, Services& services);

// With --test-control: POST /_test/legal/editions publishes an edition of a legal document.
void add_test_routes(http::Router& router, Services& services);

}  // namespace velmo::org
