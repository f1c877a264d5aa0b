#pragma once

#include <string>
#include <vector>

#include "journals/document.h"

namespace velmo::journals {

// The statutory journals the server prints; each has its own columns and file name.
enum class Kind { Maintenance, Inspections, LiftTickets, CommTickets, Keys };

std::vector<Column> columns(Kind kind);
std::string title(Kind kind);
std::string file_name(Kind kind);

}  // namespace velmo::journals
