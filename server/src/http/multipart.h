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

// The boundary of a multipart/form-data content type; nothing for another type or a missing boundary.
std::optional<std::string> form_boundary(std::string_view content_type);

// The name, file name and type of a part from its header lines (CRLF-separated, without the blank line);
// `data` stays empty. Nothing when a line is malformed or the part has no Content-Disposition name.
std::optional<FormPart> parse_part_head(std::string_view head);

// Parses a multipart/form-data body; nothing when the content type has no boundary or the body is broken.
std::optional<std::vector<FormPart>> parse_multipart(std::string_view content_type, std::string_view body);

// The value of one parameter of a header value such as `form-data; name="file"` (quotes removed).
std::optional<std::string> header_parameter(std::string_view value, std::string_view name);

}  // namespace velmo::http
