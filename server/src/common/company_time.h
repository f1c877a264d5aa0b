#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/time_zone.h"
#include "store/database.h"

namespace velmo {

// Every server date bound is taken in the company's own zone: "today", a day's range, a month. Dates
// travel as "YYYY-MM-DD", months as "YYYY-MM", moments as ISO-8601 UTC instants.

// The zone a company keeps its calendar in ("Europe/Moscow" unless it chose another).
std::string company_time_zone(store::Database& db, const std::string& company_id);
const TimeZone& company_zone(store::Database& db, const std::string& company_id);

// The local date of an instant, and of the clock's now.
std::string local_date_of(const TimeZone& zone, std::int64_t unix_millis);
std::optional<std::string> local_date_of(const TimeZone& zone, std::string_view iso_instant);
std::string today(const TimeZone& zone);

// [start, end) as ISO instants, for SQL comparisons on stored instants (`at >= ? AND at < ?`).
struct InstantRange {
    std::string start;
    std::string end;
};
// Throw std::invalid_argument for text that is not a real date ("YYYY-MM-DD") or month ("YYYY-MM").
InstantRange day_bounds(const TimeZone& zone, std::string_view date);
InstantRange month_bounds(const TimeZone& zone, std::string_view month);

// Shape checks for request fields: a real calendar date or month.
bool is_date(std::string_view text);
bool is_month(std::string_view text);

}  // namespace velmo
