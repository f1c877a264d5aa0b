#pragma once

#include "app/services.h"
#include "http/router.h"

namespace velmo::cabinet {

// How long a support look at a company lasts.
inline constexpr std::int64_t kSupportAccessSeconds = 15LL * 60;

// POST /_test/support-access {company, login?, ttlSeconds?}: a read-only token that opens the company's
// cabinet in support mode, as the staff back office will hand out. Registered only with --test-control.
void add_support_access_test_routes(http::Router& router, Services& services);

}  // namespace velmo::cabinet
