#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "store/database.h"

namespace velmo::maintenance {

// A change of the yearly cycle of some lifts, as preview and apply receive it.
struct CycleChange {
    std::vector<std::string> lift_ids;  // the scope, resolved to lifts in service
    std::string anchor_date;
    std::string source;
    std::optional<std::string> origin;
    bool avoid_weekend = true;
    int effective_month = 0;
    bool reset_own = false;
};

// Reads and checks the body (scope against the company's objects and lifts); throws ApiError.
CycleChange read_cycle_change(store::Database& db, const std::string& company_id, const nlohmann::json& body,
                              int current_month);

struct CycleOutcome {
    int assets = 0;
    nlohmann::json skipped = nlohmann::json::array();
};

// What the change does; with `write` it is stored (inside the caller's transaction).
CycleOutcome apply_cycle_change(store::Database& db, const std::string& company_id, const CycleChange& change,
                                bool write, std::int64_t by_user);

// GET /maintenance/regime's answer.
nlohmann::json regime(store::Database& db, const std::string& company_id,
                      const std::optional<std::string>& lift_id, std::int64_t today);

}  // namespace velmo::maintenance
