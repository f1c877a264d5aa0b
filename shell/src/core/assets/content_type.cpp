/*
 * Chooses the MIME type for an answer from its leading bytes, with the path's extension as the
 * fallback. contentTypeFor asks sniffContentType first, except for ".svg" paths, then searches a
 * small extension table and ends at "text/html". The functions keep no state between calls. The
 * views they return point at string literals, so callers may hold them for as long as they like.
 */
#include "core/assets/content_type.h"

#include <array>
#include <cstring>

namespace velmo {
namespace {

// The length test comes before memcmp, so input shorter than offset plus signature is a plain
// mismatch and is never read past its end.
bool startsWith(std::span<const std::uint8_t> bytes, std::string_view magic, std::size_t offset = 0) {
    return bytes.size() >= offset + magic.size() &&
           std::memcmp(bytes.data() + offset, magic.data(), magic.size()) == 0;
}

char upper(std::uint8_t c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c);
}

// The opening tags by which an HTML document is recognised: the tag, then a space or ">".
bool looksLikeHtml(std::span<const std::uint8_t> bytes) {
    // Index of the first byte that counts as markup: past an optional byte order mark, then past
    // leading white space.
    std::size_t i = 0;
    if (startsWith(bytes, "\xEF\xBB\xBF")) i = 3;
    while (i < bytes.size() &&
           (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\n' || bytes[i] == '\r' || bytes[i] == '\f'))
        ++i;
    static constexpr std::array<std::string_view, 17> tags = {
        "<!DOCTYPE HTML", "<HTML",  "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT", "<TABLE", "<A",
        "<STYLE",         "<TITLE", "<B",    "<BODY",   "<BR",     "<P",  "<!--"};
    for (std::string_view tag : tags) {
        // The extra 1 is for the byte after the tag, read below. It applies to "<!--" too, so a
        // body of exactly those four bytes does not match.
        if (bytes.size() < i + tag.size() + 1) continue;
        bool match = true;
        for (std::size_t k = 0; k < tag.size() && match; ++k) match = upper(bytes[i + k]) == tag[k];
        if (!match) continue;
        std::uint8_t after = bytes[i + tag.size()];
        // The following byte keeps a short tag from matching a longer name: in "<body>" the entry
        // "<B" matches but is followed by "o", so the loop goes on until "<BODY" followed by ">"
        // succeeds. A comment opener needs no such delimiter.
        if (tag == "<!--" || after == ' ' || after == '>' || after == '\n' || after == '\t' || after == '\r')
            return true;
    }
    return false;
}

bool looksLikeXml(std::span<const std::uint8_t> bytes) {
    // Stricter than the HTML test: the declaration must follow the optional byte order mark
    // directly, in lower case and with no white space before it.
    std::size_t i = startsWith(bytes, "\xEF\xBB\xBF") ? 3 : 0;
    return startsWith(bytes, "<?xml", i);
}

bool looksLikeMp3(std::span<const std::uint8_t> bytes) {
    if (startsWith(bytes, "ID3")) return true;
    // An MPEG audio frame header: 11 sync bits, then MPEG-1 layer III (with or without CRC).
    return bytes.size() >= 2 && bytes[0] == 0xFF &&
           (bytes[1] == 0xFB || bytes[1] == 0xFA || bytes[1] == 0xF3 || bytes[1] == 0xF2);
}

}  // namespace

std::string_view sniffContentType(std::span<const std::uint8_t> bytes) noexcept {
    if (startsWith(bytes, "\x89PNG\r\n\x1A\n")) return "image/png";
    // RIFF is a container shared by several formats. Bytes 4 to 7 hold a size, so the format name
    // that tells WebP from WAVE is at offset 8.
    if (startsWith(bytes, "RIFF") && startsWith(bytes, "WEBP", 8)) return "image/webp";
    if (startsWith(bytes, "RIFF") && startsWith(bytes, "WAVE", 8)) return "audio/wav";
    if (startsWith(bytes, "wOF2") || startsWith(bytes, "wOFF")) return "application/font-woff";
    if (startsWith(bytes, "\xFF\xD8\xFF")) return "image/jpeg";
    if (startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a")) return "image/gif";
    if (startsWith(bytes, "%PDF-")) return "application/pdf";
    // The explicit length matters because the signature starts with a zero byte. Built from the
    // bare literal, the view would be empty, and startsWith accepts an empty signature for every
    // input.
    if (startsWith(bytes, std::string_view("\x00\x00\x01\x00", 4))) return "image/vnd.microsoft.icon";
    if (looksLikeMp3(bytes)) return "audio/mpeg";
    if (looksLikeXml(bytes)) return "text/xml";
    if (looksLikeHtml(bytes)) return "text/html";
    return {};
}

std::string_view contentTypeFor(std::string_view path, std::span<const std::uint8_t> bytes) noexcept {
    // SVG is text: a file opening with "<?xml" would be sniffed as "text/xml", and one opening
    // with a comment as "text/html". Skipping the sniff lets the table answer "image/svg+xml".
    if (!path.ends_with(".svg")) {
        if (std::string_view sniffed = sniffContentType(bytes); !sniffed.empty()) return sniffed;
    }
    std::size_t dot = path.rfind('.');
    // Without a dot the whole path is taken as the extension, so "json" still finds a row. A dot
    // in a directory name, as in "v1.2/page", yields "2/page", which matches nothing and falls
    // through to "text/html". The comparison is case-sensitive.
    std::string_view ext = dot == std::string_view::npos ? path : path.substr(dot + 1);
    struct Row {
        std::string_view ext, type;
    };
    static constexpr std::array<Row, 16> table = {{
        {"css", "text/css"},
        {"less", "text/css"},
        {"sass", "text/css"},
        {"styl", "text/css"},
        {"csv", "text/csv"},
        {"html", "text/html"},
        {"ico", "image/vnd.microsoft.icon"},
        {"js", "text/javascript"},
        {"mjs", "text/javascript"},
        {"json", "application/json"},
        {"jsonld", "application/ld+json"},
        {"mp4", "video/mp4"},
        {"bin", "application/octet-stream"},
        {"rtf", "application/rtf"},
        {"svg", "image/svg+xml"},
        {"txt", "text/plain"},
    }};
    for (const Row& row : table)
        if (!row.ext.empty() && row.ext == ext) return row.type;
    return "text/html";
}

}  // namespace velmo
