#pragma once

#include <string>

#include "app/area.h"

namespace velmo::team {

// The demo company's team link (role mechanic), the second company's link switched off, one invitation
// waiting in the outbox, one pending join request. `link_origin`: where the invitation's link points.
void seed_demo(const app::SeedContext& context, const std::string& link_origin);

}  // namespace velmo::team
