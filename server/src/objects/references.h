#pragma once

#include <optional>
#include <string>

#include "store/database.h"

namespace velmo::objects {

// Rows of other areas that keep a lift from being deleted: tickets, reports, journal, maintenance and
// inspection rows. Each area adds its table when it registers; a table that does not exist (yet) in
// this data folder is skipped. `table` and `lift_column` are names from code, never from input: only
// lower-case letters, digits and "_" are accepted. The table must have a `company_id` column.
struct LiftReference {
    std::string table;
    std::string lift_column;
    std::string message;  // Russian, shown to the person who tried to delete
};

void add_lift_reference(LiftReference reference);

// The message of the first registered reference that holds this lift of the company, or nothing.
std::optional<std::string> lift_reference(store::Database& db, const std::string& company_id,
                                          const std::string& lift_id);

}  // namespace velmo::objects
