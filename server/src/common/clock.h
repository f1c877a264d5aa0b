#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmo {

// The one clock of the server: every "now" (and so every "today") is read here. Tests may move it.
std::int64_t now_millis();
std::int64_t now_seconds();

// A moment as an ISO-8601 UTC instant with milliseconds ("2025-03-01T09:30:00.000Z"); the fixed width
// keeps stored moments comparable as text.
std::string iso_instant(std::int64_t unix_millis);
std::string now_iso();
std::string iso_after_seconds(std::int64_t seconds);
// Unix seconds of an instant written by iso_instant; nothing for any other text.
std::optional<std::int64_t> unix_seconds_of(std::string_view iso);

// "2026-03-02T09:00:00Z", with optional fractions of a second and "Z" or an offset ("+03:00"), as unix
// milliseconds; nullopt when the text is not such an instant.
std::optional<std::int64_t> parse_iso_instant(std::string_view text);

// From now on the clock reads `unix_millis` and runs on from there; thread-safe.
void set_clock(std::int64_t unix_millis);
// Back to the system's time.
void reset_clock();
bool clock_is_set();

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t days_from_civil(int year, unsigned month, unsigned day);
struct CivilDate {
    int year;
    unsigned month;
    unsigned day;
};
CivilDate civil_from_days(std::int64_t days);

}  // namespace velmo
