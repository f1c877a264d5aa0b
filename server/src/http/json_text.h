#pragma once

#include <string>
#include <string_view>

namespace velmo::http {

// JSON written as text straight into a buffer, for answers too large to build as a tree first. Writes
// exactly what json_response's dump writes for the same values, so a route may use either.

// `text` as a JSON string literal, quotes included. Malformed UTF-8 is replaced as the dump replaces it.
void append_json_string(std::string& out, std::string_view text);

}  // namespace velmo::http
