#pragma once

#include "app/services.h"
#include "http/router.h"

namespace velmo::tickets {

void add_routes(http::Router& router, Services& services);
void add_read_routes(http::Router& router, Services& services);
void add_write_routes(http::Router& router, Services& services);
// Only with --test-control: bulk tickets for benchmarks.
void add_test_routes(http::Router& router, Services& services);

}  // namespace velmo::tickets
