/*
 * Appends a string to a buffer as a JSON literal in one pass, copying runs of plain bytes whole
 * and breaking them only at bytes that need an escape. utf8_sequence measures each non-ASCII
 * character. The first malformed one makes append_json_string discard its own output and hand the
 * entire text to the library.
 */
#include "http/json_text.h"

#include <cstdint>
#include <nlohmann/json.hpp>

namespace velmo::http {

namespace {

// Length of the well-formed UTF-8 sequence starting at `i`, or 0 (overlong forms, surrogates and code
// points past U+10FFFF are malformed).
std::size_t utf8_sequence(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    // The size test makes a sequence cut off by the end of the text malformed instead of an
    // out-of-range read.
    const auto tail = [&](std::size_t k, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return k < s.size() && byte(k) >= low && byte(k) <= high;
    };
    const unsigned char lead = byte(i);
    if (lead >= 0xC2 && lead <= 0xDF) return tail(i + 1) ? 2 : 0;
    // After E0, a second byte below A0 would be an overlong form of a code point below U+0800. The
    // narrowed ranges after ED, F0 and F4 likewise shut out surrogates, overlong forms and values
    // past U+10FFFF.
    if (lead == 0xE0) return tail(i + 1, 0xA0) && tail(i + 2) ? 3 : 0;
    if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF)
        return tail(i + 1) && tail(i + 2) ? 3 : 0;
    if (lead == 0xED) return tail(i + 1, 0x80, 0x9F) && tail(i + 2) ? 3 : 0;
    if (lead == 0xF0) return tail(i + 1, 0x90) && tail(i + 2) && tail(i + 3) ? 4 : 0;
    if (lead >= 0xF1 && lead <= 0xF3) return tail(i + 1) && tail(i + 2) && tail(i + 3) ? 4 : 0;
    if (lead == 0xF4) return tail(i + 1, 0x80, 0x8F) && tail(i + 2) && tail(i + 3) ? 4 : 0;
    return 0;
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    // The rollback point: what the buffer held before this call must survive a restart with the
    // library.
    const std::size_t start = out.size();
    out.push_back('"');
    std::size_t plain = 0;  // start of the run of bytes copied as they are
    const auto flush = [&](std::size_t upto) { out.append(text.data() + plain, upto - plain); };
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t length = utf8_sequence(text, i);
            if (length == 0) {
                // Rare: the library's own replacement rules, rather than a copy of them.
                out.resize(start);
                out += nlohmann::json(std::string(text))
                           .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
                return;
            }
            i += length;
            continue;
        }
        if (c >= 0x20 && c != '"' && c != '\\') {
            ++i;
            continue;
        }
        // For ab"c the quote at index 2 flushes ab and is written escaped, plain becomes 3, and
        // the last flush adds c.
        flush(i);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += "\\u00";
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 0xF]);
        }
        plain = ++i;
    }
    flush(text.size());
    out.push_back('"');
}

}  // namespace velmo::http
