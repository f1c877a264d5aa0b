#pragma once

#include "app/services.h"
#include "http/router.h"

namespace velmo::trips {

void add_routes(http::Router& router, Services& services);
// Only with --test-control: a position as if the assigned mechanic had sent it.
void add_test_routes(http::Router& router, Services& services);

}  // namespace velmo::trips
