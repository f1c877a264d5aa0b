#pragma once

#include <vector>

#include "store/migrations.h"

namespace velmo::tickets {

// The ticket tables (versions 700–799): tickets, their timeline, the per-company change stream.
std::vector<store::Migration> migrations();

}  // namespace velmo::tickets
