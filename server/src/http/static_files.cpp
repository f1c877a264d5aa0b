/*
 * Maps a request path to a file under a root folder and wraps that file in a response. The path is
 * first decoded and reduced to plain relative segments, then tried against several file names in
 * turn. An empty result means that there is nothing to serve, which leaves the answer to the
 * caller.
 */
#include "http/static_files.h"

#include <string>

#include "http/content_types.h"
#include "http/url.h"

namespace velmo::http {

namespace {

bool is_regular(const std::filesystem::path& path) {
    std::error_code ec;
    // With the error code, a missing or unreadable path counts as "not a file" instead of
    // throwing.
    return std::filesystem::is_regular_file(path, ec);
}

// The decoded path as relative segments, or nothing when it tries to leave the root.
std::optional<std::string> safe_relative(std::string_view request_path) {
    // Decoding comes before splitting, so "%2e%2e" is checked as ".." and "%2F" separates
    // segments. "/a//b/" gives "a/b", and "/" gives an empty string, which is not a refusal.
    auto decoded = percent_decode(request_path);
    if (!decoded) return std::nullopt;
    std::string out;
    std::string_view rest = *decoded;
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (segment.empty()) continue;
        // The leading-dot test also refuses hidden names such as ".env"; front() needs the
        // empty-segment check above.
        if (segment == "." || segment == ".." || segment.find('\\') != std::string_view::npos ||
            segment.find('\0') != std::string_view::npos || segment.front() == '.') {
            return std::nullopt;
        }
        if (!out.empty()) out += '/';
        out += segment;
    }
    return out;
}

}  // namespace

StaticFiles::StaticFiles(std::filesystem::path root) : root_(std::move(root)) {}

std::optional<std::filesystem::path> StaticFiles::resolve(std::string_view request_path) const {
    const auto relative = safe_relative(request_path);
    if (relative) {
        if (!relative->empty()) {
            const auto exact = root_ / *relative;
            if (is_regular(exact)) return exact;
            // Appends instead of replacing an extension, so "v1.2" tries "v1.2.html".
            auto html = root_ / (*relative + ".html");
            if (is_regular(html)) return html;
        }
        auto index = root_ / *relative / "index.html";
        if (is_regular(index)) return index;
    }
    // Paths refused by safe_relative() also end up here.
    auto fallback = root_ / "index.html";
    if (is_regular(fallback)) return fallback;
    return std::nullopt;
}

std::optional<Response> StaticFiles::serve(const Request& request) const {
    if (request.method != "GET" && request.method != "HEAD") return std::nullopt;
    const auto file = resolve(request.path);
    if (!file) return std::nullopt;
    auto open = OpenFile::open(*file);
    if (!open) return std::nullopt;
    Response response;
    // Read before `open` is moved into the slice, which leaves it empty.
    const auto size = open->size();
    response.file = FileSlice{std::move(open), 0, size};
    const std::string name = file->filename().string();
    response.set("Content-Type", std::string(content_type_for(name)));
    response.set("X-Content-Type-Options", "nosniff");
    // Built assets carry a content hash in their names; pages must be revalidated to pick up new builds.
    const bool hashed_asset = request.path.rfind("/assets/", 0) == 0;
    response.set("Cache-Control", hashed_asset ? "public, max-age=31536000, immutable" : "no-cache");
    return response;
}

}  // namespace velmo::http
