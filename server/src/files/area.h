#pragma once

#include "app/area.h"

namespace velmo::files {

// Stored files: plain uploads, uploads in parts, and reading files back with ranges.
app::Area area(const app::AreaContext& context);

std::vector<store::Migration> migrations();

}  // namespace velmo::files
