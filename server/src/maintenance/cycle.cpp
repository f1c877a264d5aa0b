/*
 * Does the date arithmetic of the plan: converts between text, month numbers and day numbers,
 * picks the kind of work for a month and finds the day it falls on. Month and day numbers are
 * plain integers, so neighbours are reached by adding or subtracting one, even across a year's
 * end. The day rule builds on the month bounds and asks the work week about each candidate day.
 */
#include "maintenance/cycle.h"

#include <cstdio>

#include "common/clock.h"
#include "common/company_time.h"

namespace velmo::maintenance {

PlanKind maintenance_kind(int month, int anchor_month) {
    // In C++ the remainder of a negative number is negative, so 12 is added before the second
    // remainder. With anchor 24290 (2024-03), month 24301 (2025-02) gives 11, the yearly work, and
    // month 24289 gives -1, then 11 as well.
    const int k = ((month - anchor_month) % 12 + 12) % 12;
    if (k == 11) return {"to-12", "ТО-12"};
    if (k == 5) return {"to-6", "ТО-6"};
    if (k == 2 || k == 8) return {"to-3", "ТО-3"};
    return {"to-1", "ТО-1"};
}

std::optional<int> month_of(std::string_view period) {
    if (period.size() == 10) {
        if (!is_date(period)) return std::nullopt;
        // A full date is checked as a date first, then cut to its month: "2024-03-31" becomes
        // "2024-03" and gives 2024 * 12 + 2 = 24290.
        period = period.substr(0, 7);
    }
    if (!is_month(period)) return std::nullopt;
    const int year = std::stoi(std::string(period.substr(0, 4)));
    const int month = std::stoi(std::string(period.substr(5, 2)));
    return year * 12 + month - 1;
}

std::string period_text(int month) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d", month / 12, month % 12 + 1);
    return buf;
}

std::optional<std::int64_t> day_of(std::string_view date) {
    if (!is_date(date)) return std::nullopt;
    return days_from_civil(std::stoi(std::string(date.substr(0, 4))),
                           static_cast<unsigned>(std::stoi(std::string(date.substr(5, 2)))),
                           static_cast<unsigned>(std::stoi(std::string(date.substr(8, 2)))));
}

std::string date_text(std::int64_t day) {
    const auto date = civil_from_days(day);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", date.year, date.month, date.day);
    return buf;
}

std::int64_t first_day(int month) {
    return days_from_civil(month / 12, static_cast<unsigned>(month % 12 + 1), 1);
}
std::int64_t last_day(int month) { return first_day(month + 1) - 1; }

int month_of_day(std::int64_t day) {
    const auto date = civil_from_days(day);
    return date.year * 12 + static_cast<int>(date.month) - 1;
}

// Day 0 was a Thursday: (0 + 7 + 3) % 7 + 1 = 4. Adding 7 keeps days before 1970 in range, so day
// -1 gives 3.
int iso_weekday(std::int64_t day) { return static_cast<int>(((day % 7) + 7 + 3) % 7) + 1; }

bool WorkWeek::working(std::int64_t day) const {
    const auto listed = calendar.find(date_text(day));
    if (listed != calendar.end()) {
        if (listed->second == "holiday" || listed->second == "day_off") return false;
        if (listed->second == "workday" || listed->second == "short") return true;
    }
    // Days that are not listed, or are listed with another kind, follow the weekday.
    return workdays.count(iso_weekday(day)) > 0;
}

std::int64_t rule_day(int month, unsigned anchor_day, bool avoid_weekend, const WorkWeek& week) {
    const auto first = first_day(month);
    const auto last = last_day(month);
    // An anchor day of 31 in April would reach May 1, so it is capped at April 30.
    const std::int64_t day = std::min(first + static_cast<std::int64_t>(anchor_day) - 1, last);
    if (!avoid_weekend || week.working(day)) return day;
    for (auto next = day + 1; next <= last; ++next) {
        if (week.working(next)) return next;
    }
    for (auto before = day - 1; before >= first; --before) {
        if (week.working(before)) return before;
    }
    return day;
}

}  // namespace velmo::maintenance
