#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::http {

struct FormPart {
    std::string name;
    std::optional<std::string> filename;  // present for file fields
    std::string content_type;             // as sent; empty when the part had none
    std::string_view data;                // points into the parsed body
};

// Parses a multipart/form-data body; nothing when the content type has no boundary or the body is broken.
std::optional<std::vector<FormPart>> parse_multipart(std::string_view content_type, std::string_view body);

// The value of one parameter of a header value such as `form-data; name="file"` (quotes removed).
std::optional<std::string> header_parameter(std::string_view value, std::string_view name);

}  // namespace velmo::http
