#pragma once

#include "store/database.h"

namespace velmo::objects {

// The register of the demo companies, once per data folder: buildings of one southern city with their
// lifts, machine rooms and key sets, pinned mechanics and one published resident page for "demo"; one
// building with one lift for "podem". Runs after the companies and their people exist.
void seed_demo(store::Database& db);

}  // namespace velmo::objects
