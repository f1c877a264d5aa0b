#pragma once

#include <functional>
#include <set>
#include <string>
#include <utility>

#include "store/database.h"

namespace velmo::maintenance {

// (lift id, "maintenance" | "inspection") of the works of a plan month that are done.
using DoneWorks = std::set<std::pair<std::string, std::string>>;

// The areas that record works (maintenance records, inspections) tell the plan which works of a month
// are done. A reader adds to `done` the works of the company's month `period` ("YYYY-MM") it knows done.
using DoneReader = std::function<void(store::Database& db, const std::string& company_id,
                                      const std::string& period, DoneWorks& done)>;

// Registers a reader under a name; the same name again replaces it.
void add_done_source(const std::string& name, DoneReader reader);

// Every registered reader's answer together.
DoneWorks done_works(store::Database& db, const std::string& company_id, const std::string& period);

}  // namespace velmo::maintenance
