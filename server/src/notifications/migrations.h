#pragma once

#include <vector>

#include "store/migrations.h"

namespace velmo::notifications {

// Versions 1400–1499.
std::vector<store::Migration> migrations();

}  // namespace velmo::notifications
