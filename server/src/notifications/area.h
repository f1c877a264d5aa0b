#pragma once

#include "app/area.h"

namespace velmo::notifications {

// The notification centre, preferences, Web Push to the person's browsers, the company's alert settings.
app::Area area(const app::AreaContext& context);

}  // namespace velmo::notifications
