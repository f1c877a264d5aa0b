#pragma once

#include "store/database.h"

namespace velmo::notifications {

// Each person of the demo company gets a few notifications spread from a minute to three weeks back,
// the newest three unread, about its tickets, plan and alerts. The second company gets none, and
// nobody's preferences are touched (all on).
void seed_demo(store::Database& db);

}  // namespace velmo::notifications
