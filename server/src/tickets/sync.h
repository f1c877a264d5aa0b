#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "tickets/access.h"
#include "tickets/book.h"

namespace velmo::tickets {

// One page of GET /tickets/sync for this person as JSON text: {tickets, deletedIds, serverTime,
// nextSinceId, truncated}.
// The cursor is "v1.<stream>.<change number>.<scope>"; a cursor of another stream or another scope (the
// person's view was narrowed or widened since) starts over with a full sync.
std::string sync_page(Book& book, const Viewer& viewer, const std::optional<std::string>& since, std::size_t limit);

// SQL over the tickets columns for "in this person's lists", with its bound values appended to `params`.
std::string listed_clause(const Viewer& viewer, std::vector<store::Value>& params);

}  // namespace velmo::tickets
