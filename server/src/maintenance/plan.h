#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "maintenance/cycle.h"
#include "store/database.h"

namespace velmo::maintenance {

// A lift in service as the plan reads it.
struct PlanLift {
    std::string id;
    std::string object_id;
    std::string object_title;
    std::string object_address;
    std::optional<std::string> location;
    std::optional<std::string> model;
    std::optional<std::string> registration;
    std::int64_t capacity = 0;
    std::string name() const;  // location, else model, else "Лифт"
};

// The cycle rule of a lift in force for a month.
struct CycleRule {
    std::string anchor_date;
    int anchor_month = 0;
    unsigned anchor_day = 1;
    std::string source;
    std::optional<std::string> origin;
    bool avoid_weekend = true;
    std::string effective_from;
};

struct PlanSettings {
    int lifts_per_day = 2;
    std::set<int> workdays{1, 2, 3, 4, 5};
    int plan_day = 25;
    bool push_enabled = true;
    bool configured = false;
};

// One work of a month: a lift's maintenance or its inspection, with where the plan puts it.
struct Work {
    const PlanLift* lift = nullptr;
    std::string produces;  // "maintenance" | "inspection"
    PlanKind kind{};
    std::int64_t day = 0;
    std::optional<std::int64_t> mechanic;
    bool mechanic_set = false;  // handed over by hand rather than following the pin
    bool shifted = false;
    bool dropped = false;
    std::optional<std::string> drop_reason;
    bool done = false;
    bool laid_out = false;  // the day is stored, not taken from the rule
};

// The Russian description of a work, as occurrences and new records carry it.
std::string work_reason(const Work& work);

// The company's plan of one month, read once: lifts, rules, stored works, pins, calendar, done works.
class MonthPlan {
  public:
    MonthPlan(store::Database& db, std::string company_id, int month);
    MonthPlan(const MonthPlan&) = delete;  // works point into lifts_
    MonthPlan& operator=(const MonthPlan&) = delete;

    int month() const { return month_; }
    std::string period() const { return period_text(month_); }
    const PlanSettings& settings() const { return settings_; }
    const WorkWeek& week() const { return week_; }
    const std::vector<PlanLift>& lifts() const { return lifts_; }
    // Works in lift order, maintenance before inspection, dropped included.
    std::vector<Work>& works() { return works_; }
    const std::vector<Work>& works() const { return works_; }
    std::optional<std::string> mechanic_name(std::int64_t id) const;
    const PlanLift* lift(const std::string& id) const;
    // The object's pinned primary mechanic.
    std::optional<std::int64_t> pinned(const std::string& object_id) const;

  private:
    store::Database& db_;
    std::string company_;
    int month_;
    PlanSettings settings_;
    WorkWeek week_;
    std::vector<PlanLift> lifts_;
    std::map<std::string, std::size_t> lift_index_;
    std::map<std::string, std::int64_t> pins_;
    std::map<std::int64_t, std::string> names_;
    std::vector<Work> works_;
};

// Lifts in service of the company, objects and lifts in company order.
std::vector<PlanLift> lifts_in_service(store::Database& db, const std::string& company_id);
// The rule in force in `month` for every lift that has one.
std::map<std::string, CycleRule> rules_for_month(store::Database& db, const std::string& company_id,
                                                 int month);
PlanSettings load_settings(store::Database& db, const std::string& company_id);
WorkWeek work_week(store::Database& db, const std::string& company_id, int month,
                   const PlanSettings& settings);

}  // namespace velmo::maintenance
