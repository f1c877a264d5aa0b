/*
 * Declares the demo data step for company profiles, run once the demo users exist.
 */
#pragma once

#include "store/database.h"

namespace velmo::org {

void seed_demo(store::Database& db);

}  // namespace velmo::org
