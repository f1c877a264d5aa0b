#pragma once

#include "app/area.h"

namespace velmo::maintenance_records {

// Maintenance records: the statutory rows of done works, completing the plan's works and whole visits.
app::Area area(const app::AreaContext& context);

}  // namespace velmo::maintenance_records
