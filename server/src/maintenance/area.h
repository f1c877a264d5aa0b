#pragma once

#include "app/area.h"

namespace velmo::maintenance {

// The maintenance regime and the monthly plan: cycles, plan settings, lay-out, visits, moves and hand-overs.
app::Area area(const app::AreaContext& context);

}  // namespace velmo::maintenance
