/*
 * Declares the migrations that create and fill the area's tables.
 */
#pragma once

#include <vector>

#include "store/migrations.h"

namespace velmo::org {

std::vector<store::Migration> migrations();

}  // namespace velmo::org
