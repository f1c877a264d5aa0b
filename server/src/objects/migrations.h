#pragma once

#include <vector>

#include "store/migrations.h"

namespace velmo::objects {

// The register's tables (versions 400–499): objects, lifts, resident pages, machine rooms with their
// key sets, and the mechanics pinned to objects.
std::vector<store::Migration> migrations();

}  // namespace velmo::objects
