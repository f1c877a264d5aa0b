/*
 * Provides URL escaping, query parsing and case-insensitive header access for requests and
 * responses. Request headers are found by a lowercase key in a map, while response headers keep
 * their order and spelling and are compared one by one.
 */
#include "http/url.h"

#include <algorithm>
#include <cctype>

#include "http/message.h"

namespace velmo::http {

namespace {
std::string lower(std::string_view s) {
    std::string out(s);
    // Taking unsigned char matters: std::tolower is undefined for negative values, which bytes
    // above 127 can be as plain char.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}
}  // namespace

// A missing header and an empty one both read as empty; has_header() tells them apart. The view
// points into the map's value.
std::string_view Request::header(std::string_view name) const {
    const auto it = headers.find(lower(name));
    return it == headers.end() ? std::string_view() : std::string_view(it->second);
}

bool Request::has_header(std::string_view name) const { return headers.contains(lower(name)); }

// Replacing keeps the first spelling and position: setting "content-type" changes the value of an
// existing "Content-Type".
Response& Response::set(std::string name, std::string value) {
    const std::string key = lower(name);
    for (auto& [n, v] : headers) {
        if (lower(n) == key) {
            v = std::move(value);
            return *this;
        }
    }
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

std::optional<std::string_view> Response::get(std::string_view name) const {
    const std::string key = lower(name);
    for (const auto& [n, v] : headers) {
        if (lower(n) == key) return std::string_view(v);
    }
    return std::nullopt;
}

std::optional<std::string> percent_decode(std::string_view text, bool plus_is_space) {
    const auto hex = [](char h) -> int {
        if (h >= '0' && h <= '9') return h - '0';
        if (h >= 'a' && h <= 'f') return h - 'a' + 10;
        if (h >= 'A' && h <= 'F') return h - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Both digits must exist: "%4" has size 2, so 0 + 2 >= 2 refuses it, while "%41" goes
            // on to 4 * 16 + 1 = 65, 'A'.
            if (i + 2 >= text.size()) return std::nullopt;
            const int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else if (c == '+' && plus_is_space) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

// Works byte by byte, so each byte of a UTF-8 character gets its own escape: 0xD0 becomes "%D0",
// and a space "%20".
std::string percent_encode(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// Splits before decoding, so "%26" stays inside a value. "a=1&a=2&b" gives a = "1" and b = "", and
// "a=b=c" gives a = "b=c".
std::map<std::string, std::string> parse_query(std::string_view query) {
    std::map<std::string, std::string> out;
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty()) continue;
        const size_t eq = pair.find('=');
        auto name = percent_decode(pair.substr(0, eq), true);
        auto value =
            percent_decode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1), true);
        if (name && value) out.emplace(std::move(*name), std::move(*value));
    }
    return out;
}

}  // namespace velmo::http
