/*
 * Reads version texts, writes them back and ranks them. Parsing cuts from the outside in: the part
 * after '+' is checked and dropped, the part after '-' becomes the pre-release, and the rest must
 * be three numbers. Ranking relies on that strictness, because pre-release numbers are compared as
 * text, which works only without leading zeros.
 */
#include "core/semver.h"

#include <charconv>
#include <vector>

namespace velmo {
namespace {

// Refuses a leading zero ("01"), a trailing rest ("1x") and a number too large for the type; "0"
// alone passes.
bool parseNumber(std::string_view part, unsigned long& out) {
    if (part.empty() || (part.size() > 1 && part[0] == '0')) return false;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), out);
    return ec == std::errc{} && end == part.data() + part.size();
}

std::vector<std::string_view> split(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    // Runs one step past the end so that the last part is stored too: "1.2." gives "1", "2" and an
    // empty part, which parse() then refuses.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == sep) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

bool isNumeric(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

bool validIdentifier(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s) {
        bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
        if (!ok) return false;
    }
    // Only pure numbers may not start with zero; "0a" counts as text and passes.
    return !(isNumeric(s) && s.size() > 1 && s[0] == '0');
}

// Pre-release precedence: identifiers compared left to right, numbers numerically and below text.
std::strong_ordering comparePre(std::string_view a, std::string_view b) {
    if (a.empty() || b.empty()) return a.empty() <=> b.empty();  // a release outranks its pre-releases
    auto pa = split(a, '.'), pb = split(b, '.');
    for (size_t i = 0; i < pa.size() && i < pb.size(); ++i) {
        bool na = isNumeric(pa[i]), nb = isNumeric(pb[i]);
        if (na && nb) {
            // Without leading zeros the longer number is the larger, so "9" ranks below "10", and
            // no length can overflow.
            if (pa[i].size() != pb[i].size()) return pa[i].size() <=> pb[i].size();
            if (auto c = pa[i].compare(pb[i]); c != 0) return c <=> 0;
        } else if (na != nb) {
            return na ? std::strong_ordering::less : std::strong_ordering::greater;
        } else if (auto c = pa[i].compare(pb[i]); c != 0) {
            return c <=> 0;
        }
    }
    // The shared identifiers are equal, so the longer list ranks higher: "beta.1" above "beta".
    return pa.size() <=> pb.size();
}

}  // namespace

std::optional<SemVer> SemVer::parse(std::string_view text) {
    // '+' is cut first, as build metadata may hold a dash: "1.0.0+a-b" has no pre-release.
    if (auto plus = text.find('+'); plus != std::string_view::npos) {
        for (auto id : split(text.substr(plus + 1), '.'))
            if (id.empty()) return std::nullopt;
        text = text.substr(0, plus);
    }
    SemVer v;
    if (auto dash = text.find('-'); dash != std::string_view::npos) {
        v.pre = std::string(text.substr(dash + 1));
        // A dash with nothing behind it gives one empty identifier, so "1.0.0-" is refused.
        for (auto id : split(v.pre, '.'))
            if (!validIdentifier(id)) return std::nullopt;
        text = text.substr(0, dash);
    }
    auto core = split(text, '.');
    if (core.size() != 3) return std::nullopt;
    if (!parseNumber(core[0], v.major) || !parseNumber(core[1], v.minor) || !parseNumber(core[2], v.patch))
        return std::nullopt;
    return v;
}

std::string SemVer::str() const {
    std::string s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    if (!pre.empty()) s += "-" + pre;
    return s;
}

std::strong_ordering operator<=>(const SemVer& a, const SemVer& b) {
    if (auto c = a.major <=> b.major; c != 0) return c;
    if (auto c = a.minor <=> b.minor; c != 0) return c;
    if (auto c = a.patch <=> b.patch; c != 0) return c;
    return comparePre(a.pre, b.pre);
}

}  // namespace velmo
