/*
 * Converts between stored UTC instants and calendar dates in a company's time zone. The zone's
 * name is read from the companies table and resolved by TimeZone::named; the other functions take
 * the resolved zone, so one lookup can serve several calls. Date and month text is checked first,
 * then counted in days since 1970-01-01, and day_start asks the zone for the instant at which such
 * a day begins.
 */
#include "common/company_time.h"

#include <cstdio>
#include <stdexcept>

#include "common/clock.h"

namespace velmo {

namespace {

constexpr const char* kDefaultZone = "Europe/Moscow";
constexpr std::int64_t kDay = 86400;

// Rounds towards minus infinity where C++ rounds towards zero: second -1 belongs to day -1, but -1
// / 86400 is 0.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Takes exactly `width` digits; a sign, a space or text that ends early gives nullopt.
std::optional<int> number(std::string_view text, std::size_t pos, std::size_t width) {
    int v = 0;
    for (std::size_t i = pos; i < pos + width; ++i) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
        v = v * 10 + (text[i] - '0');
    }
    return v;
}

// Days since 1970-01-01 of "YYYY-MM-DD"; nullopt for anything else, 2026-02-30 included.
std::optional<std::int64_t> date_days(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    const auto y = number(text, 0, 4), m = number(text, 5, 2), d = number(text, 8, 2);
    if (!y || !m || !d || *m < 1 || *m > 12 || *d < 1 || *d > 31) return std::nullopt;
    const auto days = days_from_civil(*y, static_cast<unsigned>(*m), static_cast<unsigned>(*d));
    // The round trip catches days the month lacks: 30 February does not come back as the 30th.
    if (civil_from_days(days).day != static_cast<unsigned>(*d)) return std::nullopt;
    return days;
}

std::optional<CivilDate> month_start(std::string_view text) {
    if (text.size() != 7 || text[4] != '-') return std::nullopt;
    const auto y = number(text, 0, 4), m = number(text, 5, 2);
    if (!y || !m || *m < 1 || *m > 12) return std::nullopt;
    return CivilDate{*y, static_cast<unsigned>(*m), 1};
}

// The first instant of a local day, as milliseconds.
std::int64_t day_start(const TimeZone& zone, std::int64_t days) {
    return zone.first_instant_at(days * kDay) * 1000;
}

}  // namespace

std::string company_time_zone(store::Database& db, const std::string& company_id) {
    const auto row = db.query_one("SELECT time_zone FROM companies WHERE id = ?", {company_id});
    // A company without a row is treated like one with an empty zone: both get the default, not an
    // error.
    const std::string zone = row ? row->text(0) : std::string();
    return zone.empty() ? kDefaultZone : zone;
}

const TimeZone& company_zone(store::Database& db, const std::string& company_id) {
    return TimeZone::named(company_time_zone(db, company_id));
}

std::string local_date_of(const TimeZone& zone, std::int64_t unix_millis) {
    // At an offset of +3 hours, 21:30 UTC on 1 March becomes 00:30 local, so the date is 2 March.
    const std::int64_t seconds = floor_div(unix_millis, 1000);
    const CivilDate date = civil_from_days(floor_div(seconds + zone.offset_at(seconds), kDay));
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", date.year, date.month, date.day);
    return buf;
}

std::optional<std::string> local_date_of(const TimeZone& zone, std::string_view iso_instant) {
    const auto millis = parse_iso_instant(iso_instant);
    if (!millis) return std::nullopt;
    return local_date_of(zone, *millis);
}

std::string today(const TimeZone& zone) { return local_date_of(zone, now_millis()); }

InstantRange day_bounds(const TimeZone& zone, std::string_view date) {
    const auto days = date_days(date);
    if (!days) throw std::invalid_argument("not a date: " + std::string(date));
    // The end is the next day's own start, not start plus 86400 seconds, because a day with a
    // clock change can last 23 or 25 hours.
    return {iso_instant(day_start(zone, *days)), iso_instant(day_start(zone, *days + 1))};
}

InstantRange month_bounds(const TimeZone& zone, std::string_view month) {
    const auto start = month_start(month);
    if (!start) throw std::invalid_argument("not a month: " + std::string(month));
    const bool december = start->month == 12;
    const std::int64_t first = days_from_civil(start->year, start->month, 1);
    // December rolls into the next year: "2025-12" ends where 2026-01-01 begins.
    const std::int64_t next =
        days_from_civil(start->year + (december ? 1 : 0), december ? 1 : start->month + 1, 1);
    return {iso_instant(day_start(zone, first)), iso_instant(day_start(zone, next))};
}

bool is_date(std::string_view text) { return date_days(text).has_value(); }

bool is_month(std::string_view text) { return month_start(text).has_value(); }

}  // namespace velmo
