#include "shifts/seed.h"

#include <optional>
#include <string>

#include "common/clock.h"
#include "common/company_time.h"
#include "common/crypto.h"
#include "shifts/records.h"

namespace velmo::shifts {

namespace {

constexpr std::int64_t kHour = 3600;

// 1 = Monday … 7 = Sunday; day 0 (1970-01-01) was a Thursday.
int iso_weekday(std::int64_t day) { return static_cast<int>(((day % 7) + 7 + 3) % 7) + 1; }

std::optional<std::int64_t> user_by_email(store::Database& db, const std::string& email) {
    const auto row = db.query_one("SELECT id FROM users WHERE email = ?", {email});
    if (!row) return std::nullopt;
    return row->integer(0);
}

class Schedule {
  public:
    Schedule(store::Database& db, const TimeZone& zone) : db_(db), zone_(zone) {}

    // A shift from `hour` local time of `day` (days since 1970-01-01, local calendar) lasting `hours`.
    void add(std::int64_t user, const char* type, std::int64_t day, int hour, int hours) {
        const auto person = person_of(db_, "demo", user);
        if (!person) return;
        const auto start = zone_.first_instant_at(day * 86400 + hour * kHour);
        const auto end = zone_.first_instant_at(day * 86400 + (hour + hours) * kHour);
        insert(db_, "demo", {new_uuid(), user, person->name, person->role, type, start * 1000, end * 1000, 0},
               user);
    }

  private:
    store::Database& db_;
    const TimeZone& zone_;
};

}  // namespace

void seed_demo(store::Database& db) {
    const auto petrov = user_by_email(db, "mechanic1@demo.velmo.test");
    const auto orlov = user_by_email(db, "mechanic2@demo.velmo.test");
    const auto kovaleva = user_by_email(db, "dispatcher@demo.velmo.test");
    if (!petrov || !orlov || !kovaleva) return;
    if (db.query_one("SELECT 1 FROM shifts WHERE company_id = 'demo' LIMIT 1")) return;

    const auto& zone = company_zone(db, "demo");
    const auto now = now_seconds();
    const auto local_now = now + zone.offset_at(now);
    const std::int64_t today = local_now / 86400 - (local_now % 86400 < 0 ? 1 : 0);
    const auto hour_now = (local_now - today * 86400) / kHour;
    const auto date = civil_from_days(today);
    const auto first = date.month == 1 ? days_from_civil(date.year - 1, 12, 1)
                                       : days_from_civil(date.year, date.month - 1, 1);
    const auto last = (date.month >= 11 ? days_from_civil(date.year + 1, date.month - 10, 1)
                                        : days_from_civil(date.year, date.month + 2, 1)) -
                      1;

    // Orlov's week of leave starts in three days; Petrov was off sick on his last working day before
    // today; the Sunday duty is today or the next Sunday.
    const auto leave_from = today + 3;
    std::int64_t sick = today - 1;
    while ((sick % 4 + 4) % 4 >= 2 || iso_weekday(sick) == 7) --sick;
    const auto duty_sunday = today + (7 - iso_weekday(today)) % 7;
    // The dispatcher's nights: not Wednesday or Thursday, except the night running now, so that someone
    // is always on shift at the clock's moment.
    const auto night = [&](std::int64_t day) {
        if (hour_now >= 20 && day == today) return true;
        if (hour_now < 8 && day == today - 1) return true;
        return iso_weekday(day) != 3 && iso_weekday(day) != 4;
    };

    auto tx = db.transaction();
    Schedule schedule(db, zone);
    for (auto day = first - 1; day <= last; ++day) {
        if (night(day)) schedule.add(*kovaleva, "work", day, 20, 12);
        if (day < first) continue;  // only the night carried into the first day
        const bool leave = day >= leave_from && day < leave_from + 7;
        if (leave) schedule.add(*orlov, "vacation", day, 8, 12);
        if (iso_weekday(day) == 7) {
            if (day == duty_sunday) schedule.add(*petrov, "duty", day, 8, 12);
            continue;
        }
        // Two days on, two days off, one mechanic at a time.
        const bool petrovs = (day % 4 + 4) % 4 < 2;
        if (petrovs) {
            schedule.add(*petrov, day == sick ? "sick" : "work", day, 8, 12);
        } else if (!leave) {
            schedule.add(*orlov, "work", day, 8, 12);
        }
    }
    set_color(db, "demo", *petrov, 5);
    set_color(db, "demo", *orlov, 3);
    set_color(db, "demo", *kovaleva, 7);
    tx.commit();
}

}  // namespace velmo::shifts
