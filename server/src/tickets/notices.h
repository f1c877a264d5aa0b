#pragma once

#include <cstdint>
#include <string>

#include "app/services.h"
#include "tickets/book.h"

namespace velmo::tickets {

// Tells people about a ticket that just became a working one (created, or published from the queue):
// those who assign tickets, and its assignee. `actor` is never told of their own change.
void notice_new(Services& services, const std::string& company_id, const Ticket& ticket, std::int64_t actor);

// Tells about a change: a new assignee, and the creator and assignee about a change of status.
void notice_change(Services& services, const std::string& company_id, const Ticket& before,
                   const Ticket& after, std::int64_t actor);

}  // namespace velmo::tickets
