// The plan's plain rules: the yearly cycle, working days, the day a work falls on, placing lifts on days,
// the national calendar, and done works reported by other areas.
#include <gtest/gtest.h>

#include "accounts/directory.h"
#include "app/area.h"
#include "maintenance/cycle.h"
#include "maintenance/done.h"
#include "maintenance/layout.h"
#include "maintenance/plan.h"
#include "maintenance/seed.h"
#include "store/migrations.h"
#include "store/sqlite_database.h"
#include "support/server_process.h"
#include "workcal/calendar.h"

using namespace velmo;
using namespace velmo::maintenance;

namespace {

int month(const char* period) { return *month_of(period); }
std::int64_t day(const char* date) { return *day_of(date); }

}  // namespace

TEST(MaintenanceCycle, KindsAcrossTheYear) {
    const struct {
        const char* anchor;
        std::vector<std::string> kinds;
    } table[] = {
        // Anchor March: yearly in February, half-yearly in August, quarterly in May and November.
        {"2026-03-15",
         {"to-1", "to-12", "to-1", "to-1", "to-3", "to-1", "to-1", "to-6", "to-1", "to-1", "to-3", "to-1"}},
        // Anchor January: yearly in December, half-yearly in June.
        {"2025-01-01",
         {"to-1", "to-1", "to-3", "to-1", "to-1", "to-6", "to-1", "to-1", "to-3", "to-1", "to-1", "to-12"}},
        // An anchor ahead of the year still gives the same yearly pattern.
        {"2030-12-31",
         {"to-1", "to-3", "to-1", "to-1", "to-6", "to-1", "to-1", "to-3", "to-1", "to-1", "to-12", "to-1"}},
    };
    for (const auto& row : table) {
        const int anchor = *month_of(row.anchor);
        for (int m = 0; m < 12; ++m) {
            EXPECT_EQ(maintenance_kind(month("2027-01") + m, anchor).slug,
                      row.kinds[static_cast<std::size_t>(m)])
                << row.anchor << " month " << m + 1;
        }
    }
    EXPECT_STREQ(maintenance_kind(month("2027-02"), month("2026-03")).name, "ТО-12");
}

TEST(MaintenanceCycle, WorkingDaysFollowWeekdaysAndTheCalendar) {
    WorkWeek week;
    week.calendar = {{"2026-03-09", "day_off"},
                     {"2026-03-10", "holiday"},
                     {"2026-03-14", "workday"},
                     {"2026-03-21", "short"},
                     {"2026-03-12", "short"}};
    const struct {
        const char* date;
        bool working;
    } table[] = {
        {"2026-03-11", true},   // Wednesday
        {"2026-03-15", false},  // Sunday
        {"2026-03-09", false},  // Monday, a moved day off
        {"2026-03-10", false},  // Tuesday, a holiday
        {"2026-03-14", true},   // Saturday worked by the calendar
        {"2026-03-21", true},   // a short Saturday is worked
        {"2026-03-12", true},   // a short Thursday is worked
        {"2026-03-28", false},  // a plain Saturday
    };
    for (const auto& row : table) EXPECT_EQ(week.working(day(row.date)), row.working) << row.date;

    WorkWeek monday_wednesday;
    monday_wednesday.workdays = {1, 3};
    EXPECT_TRUE(monday_wednesday.working(day("2026-03-16")));
    EXPECT_FALSE(monday_wednesday.working(day("2026-03-17")));
}

TEST(MaintenanceCycle, RuleDayKeepsToTheMonthAndAvoidsDaysOff) {
    WorkWeek week;
    week.calendar = {{"2026-03-09", "day_off"}, {"2026-02-23", "holiday"}};
    const struct {
        const char* period;
        unsigned anchor_day;
        bool avoid;
        const char* expected;
    } table[] = {
        {"2026-03", 10, true, "2026-03-10"},  // a Tuesday stays
        {"2026-03", 7, true, "2026-03-10"},   // Saturday, Sunday, the moved day off: Tuesday
        {"2026-03", 7, false, "2026-03-07"},  // without the rule the Saturday stays
        {"2026-02", 31, true, "2026-02-27"},  // clamped to the 28th, a Saturday: back to Friday
        {"2026-02", 23, true, "2026-02-24"},  // a holiday Monday
        {"2026-05", 31, true, "2026-05-29"},  // Sunday the 31st: no later working day, so Friday
    };
    for (const auto& row : table) {
        EXPECT_EQ(date_text(rule_day(month(row.period), row.anchor_day, row.avoid, week)), row.expected)
            << row.period << " " << row.anchor_day;
    }
}

TEST(MaintenanceLayout, PlacesVisitsWithinTheNormAndKeepsFixedLifts) {
    const std::vector<std::int64_t> days{day("2026-03-10"), day("2026-03-11"), day("2026-03-12"),
                                         day("2026-03-13")};
    auto lifts_of = [](const std::string& mechanic, const std::string& object, int count) {
        return std::vector<Placeable>(static_cast<std::size_t>(count), Placeable{mechanic, object, false, 0});
    };
    auto count_on = [](const std::vector<std::int64_t>& placed, const std::vector<Placeable>& lifts,
                       const std::string& mechanic) {
        std::map<std::int64_t, int> per_day;
        for (std::size_t i = 0; i < placed.size(); ++i) {
            if (lifts[i].mechanic == mechanic) ++per_day[placed[i]];
        }
        return per_day;
    };

    {
        // A big object becomes even visits within the norm; a small one keeps its lifts on one day.
        auto lifts = lifts_of("1", "a", 7);
        const auto small = lifts_of("1", "b", 2);
        lifts.insert(lifts.end(), small.begin(), small.end());
        const auto placed = place(lifts, days, 3);
        const auto per_day = count_on(placed, lifts, "1");
        for (const auto& [d, n] : per_day) EXPECT_LE(n, 3) << date_text(d);
        EXPECT_EQ(placed[7], placed[8]);
        int total = 0;
        for (const auto& [d, n] : per_day) total += n;
        EXPECT_EQ(total, 9);
    }
    {
        // A fixed lift keeps its day and takes room there; mechanics do not share the norm.
        std::vector<Placeable> lifts{{"1", "x", true, day("2026-03-10")}};
        for (const auto& lift : lifts_of("1", "a", 2)) lifts.push_back(lift);
        for (const auto& lift : lifts_of("2", "b", 3)) lifts.push_back(lift);
        const auto placed = place(lifts, days, 2);
        EXPECT_EQ(placed[0], day("2026-03-10"));
        EXPECT_LE(count_on(placed, lifts, "1")[day("2026-03-10")], 2);
        for (const auto& [d, n] : count_on(placed, lifts, "2")) EXPECT_LE(n, 2);
    }
    {
        // More lifts than the month holds: every day full, the rest spread past the norm.
        const auto lifts = lifts_of("1", "a", 10);
        const auto per_day = count_on(place(lifts, days, 2), lifts, "1");
        ASSERT_EQ(per_day.size(), 4u);
        for (const auto& [d, n] : per_day) {
            EXPECT_GE(n, 2);
            EXPECT_LE(n, 3);
        }
    }
    {
        // No day left in the month: nothing moves.
        std::vector<Placeable> lifts{{"1", "a", false, day("2026-03-02")}};
        EXPECT_EQ(place(lifts, {}, 3)[0], day("2026-03-02"));
    }
}

TEST(WorkCalendar, NationalDaysMoveWeekendHolidaysAndShortenTheEve) {
    std::map<std::string, std::string> kinds;
    for (int year : {2025, 2026, 2027})
        for (const auto& d : workcal::national_days(year)) kinds[d.date] = d.kind;
    const std::vector<std::pair<std::string, std::string>> expected{
        {"2026-01-07", "holiday"},
        {"2026-03-08", "holiday"},  // a Sunday
        {"2026-03-09", "day_off"},  // so Monday is off
        {"2026-03-10", ""},
        {"2026-06-11", "short"},    // Thursday before Friday 12 June
        {"2026-05-11", "day_off"},  // 9 May is a Saturday
        // The decree moves the New Year weekend days; the rule alone would keep 9 January a workday
        // and 31 December a short day.
        {"2026-01-09", "day_off"},
        {"2026-12-31", "day_off"},
        {"2025-05-02", "day_off"},
        {"2025-11-01", "workday"},  // a working Saturday
        {"2025-11-03", "day_off"},  // not the short eve of 4 November the rule would give
        {"2025-12-31", "day_off"},
        {"2025-02-24", "day_off"},  // 23 February a Sunday
        {"2025-05-08", "short"},
        // A year without a decree at hand follows the rule.
        {"2027-05-03", "day_off"},
        {"2027-06-14", "day_off"},
        {"2027-12-31", "short"},
    };
    for (const auto& [date, kind] : expected) EXPECT_EQ(kinds[date], kind) << date;
}

// Done works come from whichever areas record them; the plan asks each registered source.
TEST(MaintenancePlan, DoneWorksAndCycleHistoryInOneMonthPlan) {
    test::TempDir dir;
    store::SqliteDatabase db(dir.path() / "plan.db");
    Options options;
    std::string origin = "http://127.0.0.1:1";
    store::migrate(db, app::all_migrations(app::areas({options, dir.path(), origin})));
    accounts::Directory(db).create_company("c1", "Компания", "Europe/Moscow");
    db.execute(
        "INSERT INTO objects (id, company_id, title, created_at, updated_at) VALUES ('o1', 'c1', 'Дом', '', "
        "'')");
    for (const char* lift : {"l1", "l2"}) {
        db.execute(
            "INSERT INTO lifts (id, company_id, object_id, created_at, updated_at) VALUES (?, 'c1', 'o1', "
            "'', '')",
            {std::string(lift)});
    }
    add_cycle(db, "c1", "l1", "2025-01", "2025-03-02", "house");
    add_cycle(db, "c1", "l1", "2026-03", "2025-07-02", "house");  // changed from March 2026 on

    add_done_source("unit-test", [](store::Database&, const std::string& company, const std::string& period,
                                    DoneWorks& done) {
        if (company == "c1" && period == "2026-02") done.insert({"l1", "inspection"});
    });
    MonthPlan february(db, "c1", month("2026-02"));
    ASSERT_EQ(february.works().size(), 2u);                // l2 has no cycle
    EXPECT_STREQ(february.works()[0].kind.slug, "to-12");  // the old cycle
    EXPECT_FALSE(february.works()[0].done);
    EXPECT_TRUE(february.works()[1].done);
    EXPECT_EQ(february.works()[0].day, day("2026-02-02"));

    MonthPlan march(db, "c1", month("2026-03"));
    ASSERT_EQ(march.works().size(), 2u);
    EXPECT_STREQ(march.works()[0].kind.slug, "to-3");  // the new cycle (the old one gives ТО-1 here)
    EXPECT_FALSE(march.works()[1].done);
    add_done_source("unit-test", [](store::Database&, const std::string&, const std::string&, DoneWorks&) {});
}
