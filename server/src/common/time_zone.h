#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

// A zone of the time zone database, read from its compiled TZif file: the transitions it lists, and
// for the years after them the rule of its footer (a POSIX TZ string).
class TimeZone {
  public:
    // From /usr/share/zoneinfo (the tzdata package), loaded once per name and kept. Throws
    // std::invalid_argument for a name that is not a zone there.
    static const TimeZone& named(const std::string& name);

    // From the bytes of a TZif file; throws std::invalid_argument when they are not one.
    TimeZone(std::string name, std::string_view tzif);

    const std::string& name() const { return name_; }
    // Seconds east of UTC at the instant.
    std::int64_t offset_at(std::int64_t unix_seconds) const;
    // The first instant whose local time is `local_seconds` (seconds since 1970-01-01 00:00 local) or
    // later: the local moment itself, its earlier occurrence when the clocks go back over it, or the
    // end of the gap when the clocks jump over it.
    std::int64_t first_instant_at(std::int64_t local_seconds) const;

    struct Rule {
        enum class Kind { JulianNoLeap, ZeroBased, MonthWeekDay } kind = Kind::MonthWeekDay;
        int month = 0, week = 0, weekday = 0, day = 0;
        std::int64_t time = 7200;  // local time of day of the change
    };
    struct Footer {
        bool present = false;
        std::int64_t std_offset = 0;  // seconds east of UTC
        bool has_dst = false;
        std::int64_t dst_offset = 0;
        Rule start, end;
    };

  private:
    std::int64_t footer_offset(std::int64_t unix_seconds) const;

    std::string name_;
    std::vector<std::int64_t> transitions_;  // ascending instants
    std::vector<std::int64_t> offsets_;      // the offset from each transition on
    std::int64_t initial_offset_ = 0;        // before the first transition
    Footer footer_;
};

}  // namespace velmo
