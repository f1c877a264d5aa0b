#pragma once

#include "app/area.h"

namespace velmo::inspections {

// Periodic inspections: the statutory rows, their completion from the plan, voiding, remedy notes and
// the printed journal.
app::Area area(const app::AreaContext& context);

}  // namespace velmo::inspections
