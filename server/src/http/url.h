#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace velmo::http {

// Decodes %XX escapes; with `plus_is_space` also "+" (query strings). Nothing for a broken escape.
std::optional<std::string> percent_decode(std::string_view text, bool plus_is_space = false);

std::string percent_encode(std::string_view text);

// Parses "a=1&b=2" into a map; the first value of a repeated name wins; broken pairs are skipped.
std::map<std::string, std::string> parse_query(std::string_view query);

}  // namespace velmo::http
