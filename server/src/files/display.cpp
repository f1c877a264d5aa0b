#include "files/display.h"

#include <array>

#include "common/encoding.h"
#include "http/url.h"

namespace velmo::files {

namespace {

// A sandboxed document runs no script and has an opaque origin; the exceptions say what each kind of
// file needs of its own document to display.
constexpr std::string_view kClosed = "sandbox; default-src 'none'";
// The browser's image page styles itself inline.
constexpr std::string_view kImage = "sandbox; default-src 'none'; style-src 'unsafe-inline'";
// The viewer is embedded as an object of the same address.
constexpr std::string_view kPdf = "sandbox; default-src 'none'; object-src 'self'";
// The player fetches the file again as media; a sandbox with an opaque origin would refuse that. Same
// origin without scripts stays inert.
constexpr std::string_view kMedia = "sandbox allow-same-origin; default-src 'none'; media-src 'self'";

constexpr std::array<std::string_view, 6> kRasterImages{"image/png",  "image/jpeg", "image/gif",
                                                        "image/webp", "image/avif", "image/bmp"};

}  // namespace

FileDisplay display_of(std::string_view content_type) {
    const std::string type = to_lower_ascii(trim(content_type.substr(0, content_type.find(';'))));
    for (const auto image : kRasterImages) {
        if (type == image) return {true, std::string(kImage)};
    }
    if (type == "application/pdf") return {true, std::string(kPdf)};
    if (type.rfind("audio/", 0) == 0 || type.rfind("video/", 0) == 0) return {true, std::string(kMedia)};
    if (type == "text/plain") return {true, std::string(kClosed)};
    return {false, std::string(kClosed)};
}

std::vector<std::pair<std::string, std::string>> display_headers(std::string_view content_type,
                                                                 std::string_view file_name) {
    const FileDisplay display = display_of(content_type);
    return {{"Content-Disposition", std::string(display.in_place ? "inline" : "attachment") +
                                        "; filename*=UTF-8''" + http::percent_encode(file_name)},
            {"Content-Security-Policy", display.content_security_policy},
            {"X-Content-Type-Options", "nosniff"}};
}

}  // namespace velmo::files
