#pragma once

#include "app/services.h"
#include "http/router.h"

namespace velmo::maintenance_records {

void add_read_routes(http::Router& router, Services& services);
void add_write_routes(http::Router& router, Services& services);
// POST /maintenance/visits/complete, and the completer of plan works for /maintenance/schedule/complete.
void add_completion_routes(http::Router& router, Services& services);

}  // namespace velmo::maintenance_records
