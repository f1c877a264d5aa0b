#pragma once

#include <string>

#include "app/services.h"
#include "http/router.h"
#include "inspections/records.h"

namespace velmo::maintenance {
class MonthPlan;
}

namespace velmo::inspections {

// Closes the inspection of a lift's plan month, once: its planned row of that month, else a row written
// from the plan's work. Runs inside the caller's transaction and throws the area's refusals (unknown
// lift, no inspection that month, already closed, someone else's). `any`: the caller holds
// inspection.complete.any. `plan`, when given, is that month's plan already read. Returns the row id.
std::string complete_occurrence(Services& services, const http::Caller& who, const std::string& asset,
                                const std::string& period, const Closing& closing, bool any,
                                const maintenance::MonthPlan* plan = nullptr);

// The completer of POST /maintenance/schedule/complete for `produces` = "inspection".
http::Response complete_occurrence_call(Services& services, http::Call& call, const nlohmann::json& body);

}  // namespace velmo::inspections
