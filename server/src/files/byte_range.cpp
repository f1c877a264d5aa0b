/*
 * Turns a Range header into the inclusive span of bytes to send. Text it cannot parse selects the
 * whole file, while a well-formed range that starts past the end is unsatisfiable.
 */
#include "files/byte_range.h"

#include <charconv>

#include "common/encoding.h"

namespace velmo::files {

namespace {

// Nineteen digits fit in 64 bits, and the end check refuses leftovers such as "12x".
bool parse_number(std::string_view text, std::uint64_t& out) {
    if (text.empty() || text.size() > 19) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

ByteRange parse_byte_range(std::string_view header, std::uint64_t size) {
    ByteRange whole;
    header = trim(header);
    if (header.substr(0, 6) != "bytes=") return whole;
    const std::string_view spec = trim(header.substr(6));
    if (spec.find(',') != std::string_view::npos) return whole;
    const size_t dash = spec.find('-');
    if (dash == std::string_view::npos) return whole;
    const std::string_view first_text = trim(spec.substr(0, dash));
    const std::string_view last_text = trim(spec.substr(dash + 1));

    ByteRange range{ByteRange::Kind::Part, 0, 0};
    if (first_text.empty()) {  // the last n bytes
        std::uint64_t count = 0;
        if (!parse_number(last_text, count)) return whole;
        if (count == 0 || size == 0) return {ByteRange::Kind::Unsatisfiable, 0, 0};
        // With size 1000, "-200" gives 800 to 999 and "-5000" gives 0 to 999.
        range.first = count >= size ? 0 : size - count;
        range.last = size - 1;
        return range;
    }
    if (!parse_number(first_text, range.first)) return whole;
    if (last_text.empty()) {
        range.last = size == 0 ? 0 : size - 1;
    } else {
        if (!parse_number(last_text, range.last) || range.last < range.first) return whole;
        if (range.last >= size) range.last = size == 0 ? 0 : size - 1;
    }
    // Also catches "0-" on an empty file, where last was set to 0 to keep size - 1 from wrapping.
    if (range.first >= size) return {ByteRange::Kind::Unsatisfiable, 0, 0};
    return range;
}

}  // namespace velmo::files
