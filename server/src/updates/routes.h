#pragma once

#include "app/services.h"
#include "http/router.h"

namespace velmo::live {
class PollClients;
}

namespace velmo::updates {

// GET /updates/state, /updates/difference, /updates/channel_difference, /updates/poll (held);
// POST /updates/events; GET /users/presence.
void add_update_routes(http::Router& router, Services& services, live::PollClients& polls);

}  // namespace velmo::updates
