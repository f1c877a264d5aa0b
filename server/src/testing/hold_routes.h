#pragma once

#include "http/router.h"

namespace velmo::testing {

// A request that stays in its handler until released, so tests can show that a slow handler leaves the
// rest of the server answering: POST /_test/hold waits (30 s at most) and answers {released};
// GET /_test/hold answers {holding}; POST /_test/hold/release lets every waiting one go.
void add_hold_routes(http::Router& router);

}  // namespace velmo::testing
