#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmo {

// Base64 with the URL alphabet and no padding, as JSON web tokens use it.
std::string base64url_encode(std::string_view bytes);
std::optional<std::string> base64url_decode(std::string_view text);
// Base64 with the standard alphabet and padding, as browsers write images; nothing for any other text.
std::optional<std::string> base64_decode(std::string_view text);

std::string hex_encode(std::string_view bytes);

// Lower-case base32 (RFC 4648 alphabet), for keys that go into paths and file names.
std::string base32_encode(std::string_view bytes);

// Trims ASCII white space at both ends.
std::string_view trim(std::string_view text);

std::string to_lower_ascii(std::string_view text);

// True when the text is valid UTF-8 without control characters other than tab and line breaks.
bool is_clean_utf8(std::string_view text);

// Number of Unicode code points of valid UTF-8 text.
std::size_t utf8_length(std::string_view text);

}  // namespace velmo
