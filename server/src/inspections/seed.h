#pragma once

#include "app/area.h"

namespace velmo::inspections {

// The demo company's journal of the last months, relative to the clock's today.
void seed_demo(const app::SeedContext& seed);

}  // namespace velmo::inspections
