#pragma once

#include "app/area.h"

namespace velmo::registration {

// An account without a company, and the INNs of the demo companies (so they cannot be connected twice).
void seed_demo(const app::SeedContext& context);

}  // namespace velmo::registration
