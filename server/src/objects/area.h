#pragma once

#include "app/area.h"

namespace velmo::objects {

// The register of buildings, lifts, machine rooms and key sets.
app::Area area(const app::AreaContext& context);

}  // namespace velmo::objects
