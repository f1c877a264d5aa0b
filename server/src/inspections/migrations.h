#pragma once

#include <vector>

#include "store/migrations.h"

namespace velmo::inspections {

// The inspection rows (versions 1000–1099).
std::vector<store::Migration> migrations();

}  // namespace velmo::inspections
