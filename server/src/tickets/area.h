#pragma once

#include "app/area.h"

namespace velmo::tickets {

// Service tickets: the list, sync, creation with the client's id, changes with their rights, timeline.
app::Area area(const app::AreaContext& context);

}  // namespace velmo::tickets
