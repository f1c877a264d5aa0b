/*
 * Finds a content type by comparing the end of a file name with a table of extensions, falling
 * back to a generic binary type.
 */
#include "http/content_types.h"

#include <array>
#include <utility>

namespace velmo::http {

namespace {

// Extensions must be lower case, since only the file name is folded. Keep the count equal to the
// rows: a spare slot would hold an empty extension, which matches every name.
constexpr std::array<std::pair<std::string_view, std::string_view>, 27> kTypes{{
    {".html", "text/html; charset=utf-8"},
    {".htm", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json; charset=utf-8"},
    {".map", "application/json; charset=utf-8"},
    {".webmanifest", "application/manifest+json; charset=utf-8"},
    {".txt", "text/plain; charset=utf-8"},
    {".xml", "application/xml; charset=utf-8"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".webp", "image/webp"},
    {".avif", "image/avif"},
    {".ico", "image/x-icon"},
    {".woff2", "font/woff2"},
    {".woff", "font/woff"},
    {".ttf", "font/ttf"},
    {".wasm", "application/wasm"},
    {".pdf", "application/pdf"},
    {".mp3", "audio/mpeg"},
    {".wav", "audio/wav"},
    {".mp4", "video/mp4"},
    {".webm", "video/webm"},
}};

bool ends_with_ci(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    // Lines the two up from the right: "Logo.PNG" against ".png" leaves ".PNG" to compare.
    text = text.substr(text.size() - suffix.size());
    for (size_t i = 0; i < suffix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

}  // namespace

std::string_view content_type_for(std::string_view file_name) {
    for (const auto& [extension, type] : kTypes) {
        // Only the last extension counts, so "app.js.map" is served as JSON.
        if (ends_with_ci(file_name, extension)) return type;
    }
    return "application/octet-stream";
}

}  // namespace velmo::http
