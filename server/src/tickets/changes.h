#pragma once

#include <nlohmann/json_fwd.hpp>
#include <set>
#include <string>
#include <vector>

#include "tickets/access.h"
#include "tickets/book.h"
#include "tickets/input.h"

namespace velmo::tickets {

// A PATCH read against the ticket as stored: the ticket after it and the fields that really change
// (by their record names). Throws a 400 for a malformed field.
struct Edit {
    Ticket after;
    std::set<std::string> changed;
};
Edit read_edit(const nlohmann::json& body, const Ticket& before, Input& input);

// Refuses (403) a change the person's rights do not allow; see API.md for the table.
void authorize(const Viewer& viewer, const Ticket& before, const Edit& edit);

// What follows from a status change (field stage, acceptance time) and the timeline events of the edit.
std::vector<Event> settle(const Viewer& viewer, const Ticket& before, Edit& edit, const std::string& title_override,
                          const std::string& now);

}  // namespace velmo::tickets
