#include "workcal/calendar.h"

#include <cstdio>
#include <set>

#include "common/clock.h"

namespace velmo::workcal {

namespace {

std::string date_text(std::int64_t days) {
    const auto date = civil_from_days(days);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", date.year, date.month, date.day);
    return buf;
}

// 1 = Monday … 7 = Sunday; day 0 (1970-01-01) was a Thursday.
int iso_weekday(std::int64_t days) { return static_cast<int>(((days % 7) + 7 + 3) % 7) + 1; }

struct Holiday {
    unsigned month;
    unsigned day;
    const char* title;
};

constexpr Holiday kHolidays[] = {
    {1, 1, "Новогодние каникулы"},
    {1, 2, "Новогодние каникулы"},
    {1, 3, "Новогодние каникулы"},
    {1, 4, "Новогодние каникулы"},
    {1, 5, "Новогодние каникулы"},
    {1, 6, "Новогодние каникулы"},
    {1, 7, "Рождество Христово"},
    {1, 8, "Новогодние каникулы"},
    {2, 23, "День защитника Отечества"},
    {3, 8, "Международный женский день"},
    {5, 1, "Праздник Весны и Труда"},
    {5, 9, "День Победы"},
    {6, 12, "День России"},
    {11, 4, "День народного единства"},
};

// Days moved by the government's yearly decree: the New Year days that fall on a weekend go elsewhere,
// and some Saturdays become working days to make longer breaks. Only years whose decree is out are
// here; other years follow the weekday rule alone.
struct Moved {
    int year;
    unsigned month;
    unsigned day;
    const char* kind;
    const char* title;
};

constexpr const char* kMovedOff = "Перенос выходного дня";

constexpr Moved kDecrees[] = {
    {2025, 5, 2, "day_off", kMovedOff},    // from Saturday 4 January
    {2025, 12, 31, "day_off", kMovedOff},  // from Sunday 5 January
    {2025, 11, 1, "workday", "Рабочая суббота, сокращенный день"},
    {2025, 11, 3, "day_off", kMovedOff},   // from Saturday 1 November
    {2026, 1, 9, "day_off", kMovedOff},    // from Saturday 3 January
    {2026, 12, 31, "day_off", kMovedOff},  // from Sunday 4 January
};

}  // namespace

std::vector<Day> days(store::Database& db, const std::string& company_id, const std::string& from,
                      const std::string& to) {
    std::vector<Day> out;
    for (const auto& row :
         db.query("SELECT date, kind, title FROM workcal_days WHERE company_id = ? AND date >= ? "
                  "AND date <= ? ORDER BY date",
                  {company_id, from, to})) {
        out.push_back({row.text(0), row.text(1), row.text(2)});
    }
    return out;
}

std::map<std::string, std::string> kinds(store::Database& db, const std::string& company_id,
                                         const std::string& from, const std::string& to) {
    std::map<std::string, std::string> out;
    for (auto& day : days(db, company_id, from, to)) out.emplace(std::move(day.date), std::move(day.kind));
    return out;
}

std::vector<Day> national_days(int year) {
    std::set<std::int64_t> holidays;
    std::map<std::int64_t, Day> out;
    for (const auto& holiday : kHolidays) {
        const auto day = days_from_civil(year, holiday.month, holiday.day);
        holidays.insert(day);
        out[day] = {date_text(day), "holiday", holiday.title};
    }
    // A holiday on a weekend gives the next free weekday off; the New Year break is moved by decree, not
    // here.
    for (const auto& holiday : kHolidays) {
        if (holiday.month == 1) continue;
        const auto day = days_from_civil(year, holiday.month, holiday.day);
        if (iso_weekday(day) < 6) continue;
        auto next = day + 1;
        while (iso_weekday(next) >= 6 || out.count(next)) ++next;
        out[next] = {date_text(next), "day_off", "Перенос выходного дня"};
    }
    // The working day before a holiday is an hour shorter.
    for (const auto holiday : holidays) {
        const auto before = holiday - 1;
        if (iso_weekday(before) >= 6 || out.count(before)) continue;
        if (civil_from_days(before).year != year) continue;  // 31 December belongs to the year before
        out[before] = {date_text(before), "short", "Предпраздничный день"};
    }
    // 31 December of this year, before the next New Year.
    const auto eve = days_from_civil(year, 12, 31);
    if (iso_weekday(eve) < 6 && !out.count(eve)) out[eve] = {date_text(eve), "short", "Предпраздничный день"};
    // The decree has the last word over the rule for its year.
    for (const auto& moved : kDecrees) {
        if (moved.year != year) continue;
        const auto day = days_from_civil(year, moved.month, moved.day);
        out[day] = {date_text(day), moved.kind, moved.title};
    }
    std::vector<Day> list;
    list.reserve(out.size());
    for (auto& [_, day] : out) list.push_back(std::move(day));
    return list;
}

void fill_national_days(store::Database& db, const std::string& company_id, int first_year, int last_year) {
    auto tx = db.transaction();
    for (int year = first_year; year <= last_year; ++year) {
        for (const auto& day : national_days(year)) {
            db.execute(
                "INSERT OR IGNORE INTO workcal_days (company_id, date, kind, title) VALUES (?, ?, ?, ?)",
                {company_id, day.date, day.kind, day.title});
        }
    }
    tx.commit();
}

}  // namespace velmo::workcal
