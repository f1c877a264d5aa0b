/*
 * Lets members read their company's calendar exceptions for a period, and supplies the table and
 * the demo data. The route checks both dates and the length of the period before it asks days()
 * for the listed rows; a date missing from the answer follows the plain weekday rule. The seed
 * fills the same table through fill_national_days.
 */
#include "workcal/area.h"

#include <nlohmann/json.hpp>

#include "common/clock.h"
#include "common/company_time.h"
#include "http/errors.h"
#include "http/json.h"
#include "workcal/calendar.h"

namespace velmo::workcal {

namespace {

std::vector<store::Migration> migrations() {
    return {
        // Only the days that differ from the weekday rule are listed.
        store::Migration{600, R"sql(
CREATE TABLE workcal_days (
  company_id TEXT NOT NULL REFERENCES companies(id),
  date TEXT NOT NULL,
  kind TEXT NOT NULL CHECK (kind IN ('holiday', 'day_off', 'workday', 'short')),
  title TEXT,
  PRIMARY KEY (company_id, date)
);
)sql"},
    };
}

http::ApiError bad_range(const char* field) {
    return {400,
            "request/invalid_field",
            "Проверьте период календаря.",
            {{"field", field}, {"error", std::string("invalid ") + field}}};
}

void add_routes(http::Router& router, Services& services) {
    router.add("GET", "/workcal/days", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        const auto query = call.query();
        const auto from = query.find("from");
        const auto to = query.find("to");
        if (from == query.end() || !is_date(from->second)) throw bad_range("from");
        if (to == query.end() || !is_date(to->second)) throw bad_range("to");
        // Dates of one fixed width compare as text; a range over a year and a month is no calendar view.
        if (to->second < from->second) throw bad_range("to");
        // Turns year and month into one number with 31 per month and 372 (12 * 31) per year; the
        // day is ignored. From January 2025 to February 2026 is 753734 - 753331 = 403 = 13 * 31,
        // which still passes, while March 2026 gives 434 and is refused.
        const auto start =
            std::stoi(from->second.substr(0, 4)) * 372 + std::stoi(from->second.substr(5, 2)) * 31;
        const auto end = std::stoi(to->second.substr(0, 4)) * 372 + std::stoi(to->second.substr(5, 2)) * 31;
        if (end - start > 13 * 31) throw bad_range("to");
        nlohmann::json list = nlohmann::json::array();
        for (const auto& day : days(services.db, who.company_id, from->second, to->second)) {
            list.push_back(
                {{"date", day.date},
                 {"kind", day.kind},
                 {"title", day.title.empty() ? nlohmann::json(nullptr) : nlohmann::json(day.title)}});
        }
        return http::json_response({{"days", std::move(list)}});
    });
}

// Both demo companies get this year's and next year's national calendar, whenever the demo starts.
void seed_demo(const app::SeedContext& seed) {
    // Whole days since 1970 in UTC, turned into a calendar date for its year.
    const int year = civil_from_days(now_seconds() / 86400).year;
    for (const char* company : {"demo", "podem"}) {
        if (!seed.db.query_one("SELECT 1 FROM companies WHERE id = ?", {std::string(company)})) continue;
        // Days already listed are left as they are, so running the seed again only adds missing
        // dates.
        fill_national_days(seed.db, company, year, year + 1);
    }
}

}  // namespace

app::Area area(const app::AreaContext& /*context*/) {
    return {
        .name = "workcal",
        .migrations = migrations(),
        .seed = seed_demo,
        .routes = add_routes,
        .test_routes = {},
    };
}

}  // namespace velmo::workcal
