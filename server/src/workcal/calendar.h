#pragma once

#include <map>
#include <string>
#include <vector>

#include "store/database.h"

namespace velmo::workcal {

// A day that differs from the weekday rule (Saturday and Sunday off).
struct Day {
    std::string date;  // "YYYY-MM-DD"
    std::string kind;  // "holiday", "day_off", "workday", "short"
    std::string title;
};

// The company's listed days in [from, to] (dates as text), ascending.
std::vector<Day> days(store::Database& db, const std::string& company_id, const std::string& from,
                      const std::string& to);
// The same as date -> kind.
std::map<std::string, std::string> kinds(store::Database& db, const std::string& company_id,
                                         const std::string& from, const std::string& to);

// The national calendar of a year: the public holidays, a weekday off for each holiday outside the
// New Year break that falls on a weekend, the shortened working day before a holiday, and the days
// the year's decree moves (where it is known).
std::vector<Day> national_days(int year);

// Writes national_days for the years into the company's calendar, keeping days already listed.
void fill_national_days(store::Database& db, const std::string& company_id, int first_year, int last_year);

}  // namespace velmo::workcal
