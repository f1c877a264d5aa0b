#include "maintenance/seed.h"

#include <vector>

#include "common/clock.h"
#include "common/company_time.h"
#include "maintenance/layout.h"
#include "maintenance/plan.h"

namespace velmo::maintenance {

namespace {

std::string anchor(int month, unsigned day) {
    return date_text(std::min(first_day(month) + day - 1, last_day(month)));
}

}  // namespace

void add_cycle(store::Database& db, const std::string& company_id, const std::string& lift_id,
               const std::string& effective_from, const std::string& anchor_date, const char* source,
               const char* origin) {
    db.execute(
        "INSERT OR REPLACE INTO maintenance_cycles (company_id, lift_id, effective_from, anchor_date, "
        "source, "
        "cycle_origin, avoid_weekend, created_at) VALUES (?, ?, ?, ?, ?, ?, 1, ?)",
        {company_id, lift_id, effective_from, anchor_date, std::string(source),
         origin ? store::Value(std::string(origin)) : store::Value(nullptr), now_iso()});
}

void seed_demo(const app::SeedContext& seed) {
    auto& db = seed.db;
    const std::string company = "demo";
    if (!db.query_one("SELECT 1 FROM companies WHERE id = ?", {company})) return;
    if (db.query_one("SELECT 1 FROM maintenance_plan_settings WHERE company_id = ?", {company})) return;
    std::vector<std::vector<std::string>> lifts;  // by object, in company order
    for (const auto& object :
         db.query("SELECT id FROM objects WHERE company_id = ? ORDER BY position", {company})) {
        std::vector<std::string> ids;
        for (const auto& lift :
             db.query("SELECT id FROM lifts WHERE company_id = ? AND object_id = ? ORDER BY position",
                      {company, object.text(0)})) {
            ids.push_back(lift.text(0));
        }
        lifts.push_back(ids);
    }
    if (lifts.size() < 6 || lifts[1].size() < 7 || lifts[3].size() < 2) return;

    const auto today = *day_of(velmo::today(company_zone(db, company)));
    const int month = month_of_day(today);
    const std::string year_ago = period_text(month - 12);
    auto tx = db.transaction();
    db.execute(
        "INSERT INTO maintenance_plan_settings (company_id, lifts_per_day, workdays, plan_day, push_enabled, "
        "configured, updated_at) VALUES (?, 3, '[1,2,3,4,5]', 25, 1, 1, ?)",
        {company, now_iso()});

    // Anchors spread over the year, so this month holds every kind of work.
    auto house = [&](std::size_t object, int months_back, unsigned day) {
        for (const auto& lift : lifts[object])
            add_cycle(db, company, lift, year_ago, anchor(month - months_back, day), "house");
    };
    house(0, 11, 10);  // the yearly maintenance this month
    house(2, 8, 1);    // a quarterly one
    house(4, 7, 12);   // the decommissioned lift there stays out of the plan
    // Mixed: five lifts by the house, one by its own contract date, one without a cycle.
    for (std::size_t i = 0; i < 5; ++i)
        add_cycle(db, company, lifts[1][i], year_ago, anchor(month - 5, 5), "house");
    add_cycle(db, company, lifts[1][5], year_ago, anchor(month - 2, 18), "lift", "contract");
    // The second lift of the business centre has no cycle either.
    add_cycle(db, company, lifts[3][0], year_ago, anchor(month - 3, 20), "house");
    // Changed this month: last month still shows the old cycle's yearly maintenance.
    for (const auto& lift : lifts[5]) {
        add_cycle(db, company, lift, year_ago, anchor(month - 12, 3), "house");
        add_cycle(db, company, lift, period_text(month), anchor(month - 4, 14), "house");
    }

    // Both months laid out as on their first day, so past days of this month have visits too.
    for (const int laid : {month - 1, month}) {
        MonthPlan plan(db, company, laid);
        lay_out(db, company, plan, first_day(laid), true, 0);
    }

    // One visit moved by hand to a later working day of the month.
    MonthPlan plan(db, company, month);
    std::int64_t from = 0;
    for (const auto& work : plan.works()) {
        if (work.lift->id == lifts[0][0]) from = work.day;
    }
    std::int64_t to = 0;
    for (auto day = std::max(from + 1, today); day <= last_day(month) && !to; ++day) {
        if (plan.week().working(day)) to = day;
    }
    for (auto day = first_day(month); day < from && !to; ++day) {
        if (plan.week().working(day)) to = day;
    }
    if (from && to) {
        for (const auto& work : plan.works()) {
            if (work.lift->object_id != plan.lift(lifts[0][0])->object_id || work.day != from) continue;
            db.execute(
                "UPDATE maintenance_works SET date = ?, shifted = 1 WHERE company_id = ? AND period = ? AND "
                "lift_id = ? AND produces = ?",
                {date_text(to), company, plan.period(), work.lift->id, work.produces});
        }
    }
    tx.commit();
}

}  // namespace velmo::maintenance
