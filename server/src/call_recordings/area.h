/*
 * Declares the entry that puts call recordings into the area list.
 */
#pragma once

#include "app/area.h"

namespace velmo::call_recordings {

app::Area area(const app::AreaContext& context);

}  // namespace velmo::call_recordings
