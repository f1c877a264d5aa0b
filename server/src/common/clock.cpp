#include "common/clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace velmo {

namespace {
std::int64_t now_millis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}
}  // namespace

std::int64_t now_seconds() { return now_millis() / 1000; }

std::string iso_instant(std::int64_t unix_millis) {
    const std::time_t seconds = static_cast<std::time_t>(unix_millis / 1000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(unix_millis % 1000));
    return buf;
}

std::string now_iso() { return iso_instant(now_millis()); }

std::string iso_after_seconds(std::int64_t seconds) { return iso_instant(now_millis() + seconds * 1000); }

std::optional<std::int64_t> unix_seconds_of(std::string_view iso) {
    if (iso.size() != 24 || iso[10] != 'T' || iso[23] != 'Z') return std::nullopt;
    const std::string text(iso);
    std::tm tm{};
    int millis = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3dZ", &tm.tm_year, &tm.tm_mon, &tm.tm_mday,
                    &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &millis) != 7) {
        return std::nullopt;
    }
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    return static_cast<std::int64_t>(timegm(&tm));
}

}  // namespace velmo
