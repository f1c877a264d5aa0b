#pragma once

#include "app/area.h"

namespace velmo::testing {

// The /_test/ routes that set up states for browser and API tests (with --test-control only).
app::Area area(const app::AreaContext& context);

}  // namespace velmo::testing
