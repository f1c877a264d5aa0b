#pragma once

#include "app/services.h"
#include "http/router.h"

namespace velmo::testing {

// Routes under /_test/ that let browser and API tests set up states no cabinet screen reaches yet
// (suspending a company, a second membership, a reset consent). Registered only with --test-control.
void add_control_routes(http::Router& router, Services& services);

}  // namespace velmo::testing
