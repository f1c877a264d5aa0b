#pragma once

#include "store/database.h"

namespace velmo::shifts {

// The demo company's schedule for the previous, current and next month of the clock.
void seed_demo(store::Database& db);

}  // namespace velmo::shifts
