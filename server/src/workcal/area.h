#pragma once

#include "app/area.h"

namespace velmo::workcal {

// The company's work calendar: public holidays, moved days off, working weekends and short days.
app::Area area(const app::AreaContext& context);

}  // namespace velmo::workcal
