#pragma once

#include "app/services.h"
#include "http/router.h"

namespace velmo::objects {

// The register: objects, lifts, their resident pages, machine rooms with key sets, pinned mechanics.
void add_routes(http::Router& router, Services& services);

// Machine rooms and key sets (room_routes.cpp).
void add_room_routes(http::Router& router, Services& services);

}  // namespace velmo::objects
