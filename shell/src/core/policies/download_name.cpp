/*
 * Turns a proposed download name into a plain file name, then finds a variant that is not taken.
 * Both steps split at the first dot, so "a.tar.gz" keeps ".tar.gz" whole.
 */
#include "core/policies/download_name.h"

namespace velmo {
namespace {

constexpr size_t kMaxNameBytes = 255;
constexpr size_t kMaxExtensionBytes = 64;

// Cuts a UTF-8 text to at most `limit` bytes without splitting a character.
std::string_view cutUtf8(std::string_view text, size_t limit) {
    if (text.size() <= limit) return text;
    // If the first byte cut off is a continuation byte (10xxxxxx), the cut moves back to the start
    // of that character.
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

}  // namespace

std::string plainDownloadName(std::string_view proposed) {
    if (size_t sep = proposed.find_last_of("/\\"); sep != std::string_view::npos)
        proposed.remove_prefix(sep + 1);
    std::string name;
    name.reserve(proposed.size());
    for (char c : proposed) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) continue;
        name.push_back(c);
    }
    // A name made of dots alone, such as "..", becomes empty and gets the fallback below.
    size_t firstKept = name.find_first_not_of('.');
    name.erase(0, firstKept == std::string::npos ? name.size() : firstKept);
    if (name.empty()) return "download";
    if (name.size() > kMaxNameBytes) {
        size_t dot = name.find('.');
        std::string_view ext =
            dot == std::string::npos ? std::string_view{} : std::string_view(name).substr(dot);
        // An overlong extension is treated as part of the stem and cut with it.
        if (ext.size() > kMaxExtensionBytes) ext = {};
        std::string_view stem =
            std::string_view(name).substr(0, dot == std::string::npos || ext.empty() ? name.size() : dot);
        // With 300 letters and ".pdf", the stem is cut to 251 bytes, giving 255 in total.
        name = std::string(cutUtf8(stem, kMaxNameBytes - ext.size())) + std::string(ext);
    }
    return name;
}

std::string freeDownloadName(const std::string& name, const std::function<bool(const std::string&)>& taken) {
    if (!taken(name)) return name;
    size_t dot = name.find('.');
    std::string stem = name.substr(0, dot);
    std::string ext = dot == std::string::npos ? std::string{} : name.substr(dot);
    // Counts up until taken refuses a candidate, so taken must return false eventually.
    for (unsigned long n = 1;; ++n) {
        std::string candidate = stem;
        candidate.append(" (").append(std::to_string(n)).append(")").append(ext);
        if (!taken(candidate)) return candidate;
    }
}

}  // namespace velmo
