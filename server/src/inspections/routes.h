/*
 * Declares the two functions that attach inspection and export routes to the router.
 */
#pragma once

#include "app/services.h"
#include "http/router.h"

namespace velmo::inspections {

void add_routes(http::Router& router, Services& services);
void add_export_routes(http::Router& router, Services& services);

}  // namespace velmo::inspections
