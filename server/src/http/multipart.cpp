/*
 * Splits a multipart/form-data body held in memory into parts without copying their data.
 * parse_multipart gets the boundary from the content type through form_boundary, walks from
 * delimiter to delimiter and gives each header block to parse_part_head; both helpers read
 * parameters with header_parameter. A malformed part yields nullopt for the whole form, not a
 * partial list.
 */
#include "http/multipart.h"

#include "common/encoding.h"

namespace velmo::http {

namespace {

bool iequals(std::string_view a, std::string_view b) { return to_lower_ascii(a) == to_lower_ascii(b); }

}  // namespace

std::optional<std::string> header_parameter(std::string_view value, std::string_view name) {
    const auto is_space = [](char c) { return c == ' ' || c == '\t'; };
    size_t i = value.find(';');
    if (i == std::string_view::npos) return std::nullopt;
    ++i;
    while (i < value.size()) {
        const size_t eq = value.find('=', i);
        if (eq == std::string_view::npos) return std::nullopt;
        const std::string_view key = trim(value.substr(i, eq - i));
        i = eq + 1;
        while (i < value.size() && is_space(value[i])) ++i;
        std::string parsed;
        if (i < value.size() && value[i] == '"') {
            // Quoted text is consumed before the next semicolon is looked for, so name="a;b"
            // yields a;b. A backslash is dropped and the character after it kept, even a quote.
            for (++i; i < value.size() && value[i] != '"'; ++i) {
                if (value[i] == '\\' && i + 1 < value.size()) ++i;
                parsed += value[i];
            }
            if (i >= value.size()) return std::nullopt;  // unterminated quote
            ++i;
        }
        const size_t semi = value.find(';', i);
        // When semi is npos the count is still huge, so the last parameter runs to the end of the
        // value.
        if (parsed.empty()) parsed = std::string(trim(value.substr(i, semi - i)));
        i = semi == std::string_view::npos ? value.size() : semi + 1;
        if (iequals(key, name)) return parsed;
    }
    return std::nullopt;
}

std::optional<std::string> form_boundary(std::string_view content_type) {
    const size_t semi = content_type.find(';');
    if (!iequals(trim(content_type.substr(0, semi)), "multipart/form-data")) return std::nullopt;
    auto boundary = header_parameter(content_type, "boundary");
    if (!boundary || boundary->empty() || boundary->size() > 200) return std::nullopt;
    return boundary;
}

std::optional<FormPart> parse_part_head(std::string_view head) {
    FormPart part;
    bool has_disposition = false;
    while (!head.empty()) {
        const size_t eol = head.find("\r\n");
        const std::string_view line = head.substr(0, eol);
        // The last line has no CRLF after it; emptying head then ends the loop.
        head = eol == std::string_view::npos ? std::string_view() : head.substr(eol + 2);
        const size_t colon = line.find(':');
        // A line without a colon rejects the part, even though headers other than the two below
        // are ignored.
        if (colon == std::string_view::npos) return std::nullopt;
        const std::string_view name = trim(line.substr(0, colon));
        const std::string_view value = trim(line.substr(colon + 1));
        if (iequals(name, "content-disposition")) {
            auto field = header_parameter(value, "name");
            if (!field) return std::nullopt;
            part.name = std::move(*field);
            part.filename = header_parameter(value, "filename");
            has_disposition = true;
        } else if (iequals(name, "content-type")) {
            part.content_type = std::string(value);
        }
    }
    if (!has_disposition) return std::nullopt;
    return part;
}

std::optional<std::vector<FormPart>> parse_multipart(std::string_view content_type, std::string_view body) {
    const auto boundary = form_boundary(content_type);
    if (!boundary) return std::nullopt;
    const std::string delimiter = "--" + *boundary;
    // The CRLF before a delimiter belongs to the separator, which keeps it out of the part's data.
    const std::string separator = "\r\n" + delimiter;

    if (body.substr(0, delimiter.size()) != delimiter) return std::nullopt;
    size_t pos = delimiter.size();
    std::vector<FormPart> parts;
    // With boundary X and one part whose header line has 40 characters and whose data is hi, pos
    // goes from 3 to 5, the header ends at 45, the data spans 49 to 51, and pos becomes 56, where
    // "--" ends the form.
    while (true) {
        if (body.substr(pos, 2) == "--") return parts;  // closing delimiter
        if (body.substr(pos, 2) != "\r\n") return std::nullopt;
        pos += 2;
        const size_t header_end = body.find("\r\n\r\n", pos);
        if (header_end == std::string_view::npos) return std::nullopt;
        auto part = parse_part_head(body.substr(pos, header_end - pos));
        if (!part) return std::nullopt;
        const size_t data_start = header_end + 4;
        const size_t data_end = body.find(separator, data_start);
        if (data_end == std::string_view::npos) return std::nullopt;
        part->data = body.substr(data_start, data_end - data_start);
        parts.push_back(std::move(*part));
        pos = data_end + separator.size();
    }
}

}  // namespace velmo::http
