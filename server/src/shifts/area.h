#pragma once

#include "app/area.h"

namespace velmo::shifts {

// The duty schedule: who of the company is on shift, on duty, on leave or off (API.md).
app::Area area(const app::AreaContext& context);

}  // namespace velmo::shifts
