#pragma once

#include "app/area.h"

namespace velmo::updates {

// The update streams of people and chat boxes, long polling, and presence.
app::Area area(const app::AreaContext& context);

std::vector<store::Migration> migrations();

}  // namespace velmo::updates
