#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "maintenance/plan.h"

namespace velmo::maintenance {

// One lift to place: whose it is, and whether it must stay on its day.
struct Placeable {
    std::string mechanic;  // "" = nobody
    std::string object;
    bool fixed = false;
    std::int64_t day = 0;
};

// New days for the lifts that are not fixed, given in lift order (an object's lifts next to each other).
// Per mechanic: an object's lifts become visits of at most `per_day` lifts (a big object split evenly),
// and the visits are spread over `days` (ascending) at even distances, each on a day with room for it
// counting the fixed lifts of that day. When there are more visits than days, days are filled evenly up
// to the norm and past it only when the month has no room left. Fixed lifts, and all lifts when there is
// no day, keep their day.
std::vector<std::int64_t> place(const std::vector<Placeable>& lifts, const std::vector<std::int64_t>& days,
                                int per_day);

struct LayoutResult {
    int working_days = 0;
    int moved = 0;
};

// Lays the month out from `today` on; with `store` the days are written and the month marked laid out.
LayoutResult lay_out(store::Database& db, const std::string& company_id, MonthPlan& plan, std::int64_t today,
                     bool store, std::int64_t by_user);

}  // namespace velmo::maintenance
