#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace velmo::maintenance {

// Months are counted as year × 12 + (month − 1); days as days since 1970-01-01.

struct PlanKind {
    const char* slug;
    const char* name;
};

// The maintenance work of a month in a yearly cycle that starts in `anchor_month`: the yearly one in the
// month before the anchor month, the half-yearly six months before it, quarterly ones three months either
// side of that, the monthly one otherwise.
PlanKind maintenance_kind(int month, int anchor_month);
inline constexpr PlanKind kInspection{"inspection", "Осмотр"};

std::optional<int> month_of(std::string_view period);  // "YYYY-MM" or a date's month
std::string period_text(int month);
std::optional<std::int64_t> day_of(std::string_view date);  // "YYYY-MM-DD"
std::string date_text(std::int64_t day);
std::int64_t first_day(int month);
std::int64_t last_day(int month);
int month_of_day(std::int64_t day);
int iso_weekday(std::int64_t day);  // 1 = Monday … 7 = Sunday

// Which days are worked: the company's weekdays, bent by the work calendar ("holiday" and "day_off"
// are off; "workday" and "short" are worked, whatever the weekday).
struct WorkWeek {
    std::set<int> workdays{1, 2, 3, 4, 5};
    std::map<std::string, std::string> calendar;  // date -> kind

    bool working(std::int64_t day) const;
};

// The day a work falls on in a month that is not laid out: the anchor's day of the month (the month's
// last day when it is shorter); with `avoid_weekend`, the next working day of the month, else the one
// before it; the anchor's day when the month has no working day at all.
std::int64_t rule_day(int month, unsigned anchor_day, bool avoid_weekend, const WorkWeek& week);

}  // namespace velmo::maintenance
