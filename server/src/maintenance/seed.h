#pragma once

#include <cstdint>
#include <string>

#include "app/area.h"

namespace velmo::maintenance {

// The demo company's regime and plan, relative to the clock's today.
void seed_demo(const app::SeedContext& seed);

// Stores one cycle rule (used by the seed and the generated benchmark company).
void add_cycle(store::Database& db, const std::string& company_id, const std::string& lift_id,
               const std::string& effective_from, const std::string& anchor_date, const char* source,
               const char* origin = nullptr);

}  // namespace velmo::maintenance
