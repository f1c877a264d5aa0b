#pragma once

#include <vector>

#include "store/migrations.h"

namespace velmo::maintenance {

// The plan's tables (versions 500–599): cycle changes per lift, plan settings, laid-out months and the
// works of a month that differ from the rules (laid out, moved, dropped or handed to a mechanic).
std::vector<store::Migration> migrations();

}  // namespace velmo::maintenance
