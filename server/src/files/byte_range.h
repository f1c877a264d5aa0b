#pragma once

#include <cstdint>
#include <string_view>

namespace velmo::files {

struct ByteRange {
    enum class Kind {
        Whole,          // no usable Range header: send everything (200)
        Part,           // one satisfiable range (206)
        Unsatisfiable,  // the range lies outside the file (416)
    };
    Kind kind = Kind::Whole;
    std::uint64_t first = 0;
    std::uint64_t last = 0;  // inclusive
};

// One "bytes=" range of a file of `size` bytes: "a-b", "a-" or "-n". Malformed headers and lists of
// several ranges are served whole, as HTTP allows.
ByteRange parse_byte_range(std::string_view header, std::uint64_t size);

}  // namespace velmo::files
