#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace velmo {

// A semantic version: major.minor.patch with an optional pre-release tag.
// Build metadata ("+…") is accepted and ignored in comparisons.
struct SemVer {
    unsigned long major = 0;
    unsigned long minor = 0;
    unsigned long patch = 0;
    std::string pre;  // empty for a release

    static std::optional<SemVer> parse(std::string_view text);
    std::string str() const;

    friend bool operator==(const SemVer& a, const SemVer& b) { return (a <=> b) == 0; }
    friend std::strong_ordering operator<=>(const SemVer& a, const SemVer& b);
};

}  // namespace velmo
