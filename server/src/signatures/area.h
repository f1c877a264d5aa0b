#pragma once

#include "app/area.h"

namespace velmo::signatures {

// The person's handwritten signature for journals and reports (API.md).
app::Area area(const app::AreaContext& context);

}  // namespace velmo::signatures
