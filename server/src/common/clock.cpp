/*
 * Gives the program its time and converts between unix milliseconds, calendar dates and ISO text.
 * The clock is the system's time plus a stored offset, so a clock that was set goes on running,
 * and now_iso and iso_after_seconds follow it because they start from now_millis. Formatting and
 * parsing share one pair of date functions that are each other's inverse, which the parser also
 * uses to reject days that do not exist.
 */
#include "common/clock.h"

#include <atomic>
#include <chrono>
#include <cstdio>

namespace velmo {

namespace {

// How far the clock stands from the system's time; a set clock keeps running, so only the distance is kept.
std::atomic<std::int64_t> g_offset_millis{0};
// A separate flag, because a clock set to the present moment may have an offset of zero and still
// counts as set.
std::atomic<bool> g_set{false};

std::int64_t system_millis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Rounds down where plain division rounds towards zero: -1 over 1000 gives -1, not 0. Moments
// before 1970 need this to land in the right second and day.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Reads exactly `width` digits at `pos`.
std::optional<int> digits(std::string_view text, std::size_t pos, std::size_t width) {
    if (pos + width > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = pos; i < pos + width; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

std::int64_t now_millis() { return system_millis() + g_offset_millis.load(); }

std::int64_t now_seconds() { return floor_div(now_millis(), 1000); }

void set_clock(std::int64_t unix_millis) {
    g_offset_millis.store(unix_millis - system_millis());
    g_set.store(true);
}

void reset_clock() {
    g_offset_millis.store(0);
    g_set.store(false);
}

bool clock_is_set() { return g_set.load(); }

// Civil-calendar arithmetic on 400-year eras (146097 days each), valid for any year.
std::int64_t days_from_civil(int year, unsigned month, unsigned day) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last. For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080; 4 *
    // 146097 + 135080 is 719468, and subtracting that makes this date day 0.
    const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
    const std::int64_t era = floor_div(y, 400);
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CivilDate civil_from_days(std::int64_t days) {
    // Undoes days_from_civil step by step. Day 0 gives era 4 and doe 135080, from which yoe is
    // 369, doy 306 and mp 10: the first of January, with the year moved on from 1969 to 1970.
    const std::int64_t z = days + 719468;
    const std::int64_t era = floor_div(z, 146097);
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const auto day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    const auto month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    return {static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0)), month, day};
}

std::string iso_instant(std::int64_t unix_millis) {
    const std::int64_t days = floor_div(unix_millis, 86'400'000);
    // Since days is rounded down, this lies between 0 and 86399999 even before 1970: -1 falls on
    // 1969-12-31 at 23:59:59.999.
    const std::int64_t in_day = unix_millis - days * 86'400'000;
    const CivilDate date = civil_from_days(days);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", date.year, date.month, date.day,
                  static_cast<int>(in_day / 3'600'000), static_cast<int>(in_day / 60'000 % 60),
                  static_cast<int>(in_day / 1000 % 60), static_cast<int>(in_day % 1000));
    return buf;
}

std::string now_iso() { return iso_instant(now_millis()); }

std::string iso_after_seconds(std::int64_t seconds) { return iso_instant(now_millis() + seconds * 1000); }

std::optional<std::int64_t> unix_seconds_of(std::string_view iso) {
    // Takes only the 24-character form that iso_instant writes for four-digit years; text with an
    // offset or without milliseconds is for parse_iso_instant.
    if (iso.size() != 24 || iso[10] != 'T' || iso[23] != 'Z') return std::nullopt;
    const std::string text(iso);
    std::tm tm{};
    int millis = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3dZ", &tm.tm_year, &tm.tm_mon, &tm.tm_mday,
                    &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &millis) != 7) {
        return std::nullopt;
    }
    // std::tm counts years from 1900 and months from 0. timegm reads the fields as UTC, where
    // mktime would apply the machine's zone; the milliseconds are dropped.
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    return static_cast<std::int64_t>(timegm(&tm));
}

std::optional<std::int64_t> parse_iso_instant(std::string_view text) {
    const auto year = digits(text, 0, 4);
    const auto month = digits(text, 5, 2);
    const auto day = digits(text, 8, 2);
    const auto hour = digits(text, 11, 2);
    const auto minute = digits(text, 14, 2);
    const auto second = digits(text, 17, 2);
    // The digit checks must stay first: a second that was read proves at least 19 characters, so
    // the separators can be indexed.
    if (!year || !month || !day || !hour || !minute || !second || text[4] != '-' || text[7] != '-' ||
        (text[10] != 'T' && text[10] != 't') || text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    if (*month < 1 || *month > 12 || *day < 1 || *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;
    // The day must exist in its month: it survives the round trip through the day count.
    const std::int64_t days =
        days_from_civil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day));
    // For 30 February 2026 the round trip yields 2 March, so the month differs and the text is
    // refused.
    const CivilDate back = civil_from_days(days);
    if (back.month != static_cast<unsigned>(*month) || back.day != static_cast<unsigned>(*day))
        return std::nullopt;

    std::size_t pos = 19;
    std::int64_t millis = 0;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        const std::size_t first = pos;
        // The first digit is worth 100 milliseconds, so ".5" is 500. After three digits the scale
        // is 0 and the rest are skipped without rounding: ".1239" is 123.
        std::int64_t scale = 100;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            millis += (text[pos] - '0') * scale;
            scale /= 10;
            ++pos;
        }
        if (pos == first) return std::nullopt;
    }
    std::int64_t offset_minutes = 0;
    if (pos < text.size() && (text[pos] == 'Z' || text[pos] == 'z')) {
        ++pos;
    } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        const auto oh = digits(text, pos + 1, 2);
        const auto om = digits(text, pos + 4, 2);
        if (!oh || !om || text[pos + 3] != ':' || *oh > 23 || *om > 59) return std::nullopt;
        // The sign is read from the text and not from the hour, so "-00:30" is still minus 30
        // minutes.
        offset_minutes = std::int64_t{*oh * 60 + *om} * (text[pos] == '-' ? -1 : 1);
        pos += 6;
    } else {
        return std::nullopt;  // a moment without its zone is not an instant
    }
    if (pos != text.size()) return std::nullopt;
    // The offset is subtracted to reach UTC: 12:00 at +03:00 is 720 - 180 = 540 minutes, 09:00.
    return ((days * 24 + *hour) * 60 + *minute - offset_minutes) * 60'000 + *second * 1000LL + millis;
}

}  // namespace velmo
