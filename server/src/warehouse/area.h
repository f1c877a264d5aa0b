#pragma once

#include "app/area.h"

namespace velmo::warehouse {

// The warehouse as the other screens read it: items and their movements (read only here).
app::Area area(const app::AreaContext& context);

}  // namespace velmo::warehouse
