/*
 * Declares the function that supplies the trips area to the application.
 */
#pragma once

#include "app/area.h"

namespace velmo::trips {

app::Area area(const app::AreaContext& context);

}  // namespace velmo::trips
