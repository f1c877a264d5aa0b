#pragma once

#include "app/services.h"
#include "http/router.h"

namespace velmo::shifts {

// GET /shifts, POST /shifts/batch, PATCH and DELETE /shifts/{id}, PATCH /shifts/color, POST /shifts/swap.
void add_routes(http::Router& router, Services& services);

}  // namespace velmo::shifts
