#pragma once

#include "app/area.h"

namespace velmo::cabinet {

// The cabinet's own pieces outside any section; for now the support look at a company (tests only).
app::Area area(const app::AreaContext& context);

}  // namespace velmo::cabinet
