#pragma once

#include "app/services.h"
#include "http/router.h"

namespace velmo::maintenance_records {

void add_read_routes(http::Router& router, Services& services);
void add_write_routes(http::Router& router, Services& services);
// POST /maintenance: work recorded by hand, outside the plan.
void add_create_routes(http::Router& router, Services& services);
// DELETE /maintenance: marks rows deleted; nothing leaves storage.
void add_delete_routes(http::Router& router, Services& services);
// POST /maintenance/export: the maintenance journal as PDF.
void add_export_routes(http::Router& router, Services& services);
// GET /journals/summary: the plan's set-up as the journals see it.
void add_summary_routes(http::Router& router, Services& services);
// POST /maintenance/visits/complete, and the completer of plan works for /maintenance/schedule/complete.
void add_completion_routes(http::Router& router, Services& services);

}  // namespace velmo::maintenance_records
