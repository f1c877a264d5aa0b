/*
 * Loads compiled time zone files (TZif) and answers which UTC offset holds at an instant and at
 * which instant a local time is first reached. TimeZone::named reads a zone on first use and keeps
 * it; the constructor walks the bytes with Reader, fills the transition table and passes the
 * closing rule text to PosixParser. offset_at searches the table and, from its last transition on,
 * computes from that rule if there is one. first_instant_at rests on offset_at alone. Malformed
 * input is reported as std::invalid_argument.
 */
#include "common/time_zone.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "common/clock.h"

namespace velmo {

namespace {

constexpr std::int64_t kDay = 86400;

// Rounds down for negative values too, so that moments before 1970 fall on the right day and thus
// in the right year.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// A cursor over the file's bytes that checks the remaining length before it moves. It holds only a
// view, so the bytes must outlive it.
class Reader {
  public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    // Reads the most significant byte first. The four bytes ff ff c7 c0 become -14400, four hours
    // west, thanks to the sign extension.
    std::int64_t be(std::size_t width) {
        need(width);
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < width; ++i) v = (v << 8) | static_cast<unsigned char>(bytes_[pos_ + i]);
        pos_ += width;
        // Sign-extend: times and offsets are two's complement.
        if (width < 8 && (v >> (width * 8 - 1)) != 0) v |= ~std::uint64_t{0} << (width * 8);
        return static_cast<std::int64_t>(v);
    }
    // The mask undoes the sign extension of be(1): 0xff comes back as -1 and must be 255.
    std::uint8_t byte() { return static_cast<std::uint8_t>(be(1) & 0xff); }
    void skip(std::size_t n) {
        need(n);
        pos_ += n;
    }
    std::string_view rest() const { return bytes_.substr(pos_); }

  private:
    void need(std::size_t n) const {
        if (pos_ + n > bytes_.size()) throw std::invalid_argument("truncated time zone file");
    }
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

// Entry counts of one data block; they determine how many bytes each of its sections takes.
struct Counts {
    std::size_t isut, isstd, leap, time, type, chars;
};

Counts read_header(Reader& in, char& version) {
    for (const char c : std::string_view("TZif")) {
        if (in.byte() != static_cast<std::uint8_t>(c)) throw std::invalid_argument("not a time zone file");
    }
    version = static_cast<char>(in.byte());
    // Reserved bytes between the version and the counts.
    in.skip(15);
    Counts c{};
    // The list follows the order of the counts in the header and must not be rearranged.
    for (std::size_t* field : {&c.isut, &c.isstd, &c.leap, &c.time, &c.type, &c.chars}) {
        *field = static_cast<std::size_t>(in.be(4));
    }
    // The constructor takes the first type's offset as the initial one, so at least one type must
    // exist.
    if (c.type == 0) throw std::invalid_argument("time zone file without local time types");
    return c;
}

// --- The POSIX TZ string of the footer: "CET-1CEST,M3.5.0,M10.5.0/3", "MSK-3", "<-04>4<-03>,M9.1.6/24,…".

class PosixParser {
  public:
    explicit PosixParser(std::string_view text) : s_(text) {}

    // Reads a name and an offset, then optionally a summer name, an offset and two rules. "MSK-3"
    // stops after the first pair with 10800 seconds; "CET-1CEST,M3.5.0,M10.5.0/3" gives 3600 and
    // 7200. Left-over text is an error.
    TimeZone::Footer parse() {
        TimeZone::Footer f;
        f.present = true;
        name();
        f.std_offset = -hms();  // POSIX offsets count hours west
        if (at_end()) return f;
        name();
        f.has_dst = true;
        // Summer time is one hour ahead of standard unless an offset follows its name.
        f.dst_offset = f.std_offset + 3600;
        if (!at_end() && peek() != ',') f.dst_offset = -hms();
        expect(',');
        f.start = rule();
        expect(',');
        f.end = rule();
        if (!at_end()) fail();
        return f;
    }

  private:
    bool at_end() const { return i_ >= s_.size(); }
    char peek() const { return s_[i_]; }
    [[noreturn]] void fail() const { throw std::invalid_argument("unreadable time zone rule"); }
    void expect(char c) {
        if (at_end() || peek() != c) fail();
        ++i_;
    }
    // Names are only stepped over, not kept. The bracketed form may hold digits and signs, as in
    // <-04>; a bare name needs at least three letters.
    void name() {
        if (!at_end() && peek() == '<') {
            const auto close = s_.find('>', i_);
            if (close == std::string_view::npos) fail();
            i_ = close + 1;
            return;
        }
        const std::size_t first = i_;
        while (!at_end() && ((peek() >= 'A' && peek() <= 'Z') || (peek() >= 'a' && peek() <= 'z'))) ++i_;
        if (i_ - first < 3) fail();
    }
    int number() {
        if (at_end() || peek() < '0' || peek() > '9') fail();
        int v = 0;
        while (!at_end() && peek() >= '0' && peek() <= '9') v = v * 10 + (s_[i_++] - '0');
        return v;
    }
    // [+-]hh[:mm[:ss]] as seconds
    std::int64_t hms() {
        int sign = 1;
        if (!at_end() && (peek() == '+' || peek() == '-')) sign = s_[i_++] == '-' ? -1 : 1;
        std::int64_t v = std::int64_t{number()} * 3600;
        if (!at_end() && peek() == ':') {
            ++i_;
            v += std::int64_t{number()} * 60;
            if (!at_end() && peek() == ':') {
                ++i_;
                v += number();
            }
        }
        // The sign covers the whole sum: "-3:30" is -12600 seconds, not -3 hours plus 30 minutes.
        return sign * v;
    }
    TimeZone::Rule rule() {
        TimeZone::Rule r;
        if (!at_end() && peek() == 'M') {
            ++i_;
            r.kind = TimeZone::Rule::Kind::MonthWeekDay;
            r.month = number();
            expect('.');
            r.week = number();
            expect('.');
            r.weekday = number();
            // number() accepts no sign, so the weekday, 0 for Sunday, needs only an upper limit.
            if (r.month < 1 || r.month > 12 || r.week < 1 || r.week > 5 || r.weekday > 6) fail();
        } else if (!at_end() && peek() == 'J') {
            ++i_;
            r.kind = TimeZone::Rule::Kind::JulianNoLeap;
            r.day = number();
            if (r.day < 1 || r.day > 365) fail();
        } else {
            r.kind = TimeZone::Rule::Kind::ZeroBased;
            r.day = number();
            if (r.day > 365) fail();
        }
        if (!at_end() && peek() == '/') {
            ++i_;
            r.time = hms();
        }
        return r;
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The local moment (seconds since 1970-01-01 local) at which the rule changes the clocks in `year`.
std::int64_t rule_local_time(const TimeZone::Rule& r, int year) {
    std::int64_t day = 0;
    switch (r.kind) {
        case TimeZone::Rule::Kind::JulianNoLeap:
            // This form never counts 29 February: day 60 is 1 March in every year, hence the extra
            // day in leap years from day 60 on.
            day = days_from_civil(year, 1, 1) + r.day - 1 + (is_leap(year) && r.day >= 60 ? 1 : 0);
            break;
        case TimeZone::Rule::Kind::ZeroBased:
            // This form does count 29 February: day 59 is that date in a leap year and 1 March
            // otherwise.
            day = days_from_civil(year, 1, 1) + r.day;
            break;
        case TimeZone::Rule::Kind::MonthWeekDay: {
            const auto month = static_cast<unsigned>(r.month);
            const std::int64_t first = days_from_civil(year, month, 1);
            const std::int64_t first_weekday = ((first + 4) % 7 + 7) % 7;  // 1970-01-01 was a Thursday
            // Finds the first such weekday, then adds whole weeks. For M10.5.0 in 2025, 1 October
            // is a Wednesday (3), so the first Sunday is the 5th; four weeks more is 2 November,
            // and the loop below steps back to 26 October.
            day = first + (r.weekday - first_weekday + 7) % 7 + std::int64_t{r.week - 1} * 7;
            const std::int64_t next_month =
                month == 12 ? days_from_civil(year + 1, 1, 1) : days_from_civil(year, month + 1, 1);
            while (day >= next_month) day -= 7;  // week 5: the last such weekday
            break;
        }
    }
    // The time may be negative or exceed 24 hours; plain addition moves it into the neighbouring
    // day.
    return day * kDay + r.time;
}

// The name is appended to a directory path, so dots are refused and each slash must stand between
// two non-empty parts: "Europe/Moscow" passes, "../x" does not.
bool valid_zone_name(const std::string& name) {
    if (name.empty() || name.size() > 64 || name.front() == '/' || name.back() == '/') return false;
    char previous = '/';
    for (const char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '_' || c == '-' || c == '+';
        if (!plain && c != '/') return false;
        if (c == '/' && previous == '/') return false;
        previous = c;
    }
    return true;
}

}  // namespace

TimeZone::TimeZone(std::string name, std::string_view tzif) : name_(std::move(name)) {
    Reader in(tzif);
    char version = 0;
    Counts c = read_header(in, version);
    std::size_t time_width = 4;
    if (version >= '2') {
        // The first block has 32-bit times; the second, with 64-bit times and the footer, is the one used.
        in.skip(c.time * 4 + c.time + c.type * 6 + c.chars + c.leap * 8 + c.isstd + c.isut);
        // The second block has its own header, and its counts replace the first block's, which
        // served only to skip it.
        c = read_header(in, version);
        time_width = 8;
    }
    std::vector<std::int64_t> times(c.time);
    for (auto& t : times) t = in.be(time_width);
    std::vector<std::size_t> kinds(c.time);
    for (auto& k : kinds) {
        k = in.byte();
        // Checked here because the index is later used on type_offsets without a check.
        if (k >= c.type) throw std::invalid_argument("time zone file with a bad type index");
    }
    std::vector<std::int64_t> type_offsets(c.type);
    for (auto& offset : type_offsets) {
        offset = in.be(4);
        in.skip(2);  // is-DST flag and abbreviation index: not needed for offsets
    }
    // A leap-second record is a time plus four bytes, so its size depends on the block's time
    // width. After this skip the reader stands at the footer.
    in.skip(c.chars + c.leap * (time_width + 4) + c.isstd + c.isut);

    initial_offset_ = type_offsets[0];
    transitions_ = std::move(times);
    for (const auto k : kinds) offsets_.push_back(type_offsets[k]);
    // offset_at runs a binary search over the transitions, which needs them in order.
    if (!std::is_sorted(transitions_.begin(), transitions_.end()))
        throw std::invalid_argument("time zone file with unordered transitions");

    if (time_width == 8) {
        const std::string_view rest = in.rest();
        if (rest.size() >= 2 && rest.front() == '\n') {
            const auto end = rest.find('\n', 1);
            // The rule stands between two newlines. If the closing one is missing, the rule counts
            // as empty and the footer stays unset.
            const std::string_view rule = rest.substr(1, end == std::string_view::npos ? 0 : end - 1);
            if (!rule.empty()) footer_ = PosixParser(rule).parse();
        }
    }
}

const TimeZone& TimeZone::named(const std::string& name) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<TimeZone>> loaded;
    // Held while the file is read, so two threads cannot load the same zone twice. Entries are not
    // removed, so returned references stay valid; a failed load throws before anything is stored,
    // and the next call tries again.
    const std::lock_guard lock(mutex);
    if (const auto found = loaded.find(name); found != loaded.end()) return *found->second;
    if (!valid_zone_name(name)) throw std::invalid_argument("not a time zone name: " + name);
    std::ifstream file("/usr/share/zoneinfo/" + name, std::ios::binary);
    if (!file) throw std::invalid_argument("unknown time zone: " + name);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    auto zone = std::make_unique<TimeZone>(name, bytes.str());
    return *loaded.emplace(name, std::move(zone)).first->second;
}

std::int64_t TimeZone::footer_offset(std::int64_t t) const {
    if (!footer_.has_dst) return footer_.std_offset;
    // The rules are worked out for one year, the one that t falls in by standard local time.
    const int year = civil_from_days(floor_div(t + footer_.std_offset, kDay)).year;
    // Into summer time is reckoned in standard local time, back out of it in summer local time.
    const std::int64_t start = rule_local_time(footer_.start, year) - footer_.std_offset;
    const std::int64_t end = rule_local_time(footer_.end, year) - footer_.dst_offset;
    // In the north summer lies between start and end within the year. In the south it starts late
    // in the year and ends early, so summer is everything outside the stretch from end to start.
    const bool summer = start < end ? (t >= start && t < end) : !(t >= end && t < start);
    return summer ? footer_.dst_offset : footer_.std_offset;
}

std::int64_t TimeZone::offset_at(std::int64_t t) const {
    // A zone without transitions depends on its rule, or has one fixed offset.
    if (transitions_.empty()) return footer_.present ? footer_offset(t) : initial_offset_;
    if (t < transitions_.front()) return initial_offset_;
    if (t >= transitions_.back() && footer_.present) return footer_offset(t);
    // Finds the first transition after t; the one before it is in force, and a transition at
    // exactly t already counts. t is not before the first transition here, so the index cannot
    // fall below zero.
    const auto after = std::upper_bound(transitions_.begin(), transitions_.end(), t);
    return offsets_[static_cast<std::size_t>(after - transitions_.begin()) - 1];
}

std::int64_t TimeZone::first_instant_at(std::int64_t local) const {
    // No zone's offset moves twice within a day and a bit, so the offsets a day either side are the
    // only ones this local moment can have.
    const std::int64_t before = offset_at(local - 2 * kDay);
    const std::int64_t now = offset_at(local);
    const std::int64_t after = offset_at(local + 2 * kDay);
    std::int64_t best = 0;
    bool found = false;
    for (const std::int64_t offset : {before, now, after}) {
        const std::int64_t instant = local - offset;
        // An offset counts only if it really holds at the instant it yields. When clocks go back
        // from +2 to +1 at 01:00 UTC, local 02:30 fits both 00:30 and 01:30 UTC, and the earlier
        // is kept.
        if (offset_at(instant) == offset && (!found || instant < best)) {
            best = instant;
            found = true;
        }
    }
    if (found) return best;
    // A gap: the clocks jumped over this moment. The first instant past it is where they jumped.
    std::int64_t lo = local - std::max({before, now, after});
    std::int64_t hi = local - std::min({before, now, after});
    // Halves the range down to the first instant whose local time reaches `local`. If clocks jump
    // from 00:00 to 01:00 as the offset goes from -4 to -3 hours, midnight is searched between
    // 03:00 and 04:00 UTC and gives 04:00, when local clocks show 01:00.
    while (lo < hi) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        if (mid + offset_at(mid) >= local) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}

}  // namespace velmo
