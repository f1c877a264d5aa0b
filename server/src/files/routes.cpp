/*
 * Registers the plain upload and download endpoints. An upload arrives as a form held in memory or
 * as one already spooled to disk; both branches pick out the same fields, save through
 * `services.files` and answer 201 with the stored record as JSON. A download looks the key up
 * together with the caller's company and answers the whole file, one byte range or a 416, handing
 * over an open file slice instead of loading the content. The handlers capture `services` by
 * reference, so it must outlive the router.
 */
#include "files/routes.h"

#include <memory>
#include <nlohmann/json.hpp>

#include "files/byte_range.h"
#include "files/contexts.h"
#include "files/display.h"
#include "files/file_store.h"
#include "http/errors.h"
#include "http/form_spool.h"
#include "http/json.h"
#include "http/multipart.h"
#include "http/url.h"

namespace velmo::files {

namespace {

http::ApiError file_not_found() { return http::errors::not_found("files/not_found", "Файл не найден."); }

// The stored bytes, opened to be sent from disk; the size on disk must be the recorded one.
std::shared_ptr<const http::OpenFile> open_stored(const StoredFile& file) {
    auto open = http::OpenFile::open(file.path);
    if (!open) throw std::runtime_error("a stored file is missing on disk");
    // The headers and range bounds are worked out from the recorded size, so a file of another
    // length could not match what the response promises.
    if (open->size() != static_cast<std::uint64_t>(file.size))
        throw std::runtime_error("a stored file differs in size from its record");
    return open;
}

http::Response serve_file(const StoredFile& file, const http::Request& request) {
    const auto size = static_cast<std::uint64_t>(file.size);
    http::Response response;
    response.set("Accept-Ranges", "bytes");
    // A year of caching without revalidation holds only while the bytes behind a key never change;
    // `private` keeps shared caches from storing what depends on the caller's company.
    response.set("Cache-Control", "private, max-age=31536000, immutable");
    for (auto& [name, value] : display_headers(file.content_type, file.name)) response.set(name, value);

    const auto range = parse_byte_range(request.header("range"), size);
    // The parsed kind counts only when a Range header was sent. Any kind other than Unsatisfiable
    // or Part falls through to the whole file.
    if (request.has_header("range") && range.kind == ByteRange::Kind::Unsatisfiable) {
        response.status = 416;
        response.set("Content-Range", "bytes */" + std::to_string(size));
        response.set("Content-Type", "application/json; charset=utf-8");
        response.body =
            http::error_response(416, "files/range_not_satisfiable", "Запрошенный диапазон вне файла.").body;
        return response;
    }
    response.set("Content-Type", file.content_type);
    if (request.has_header("range") && range.kind == ByteRange::Kind::Part) {
        response.status = 206;
        response.set("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                          std::to_string(range.last) + "/" + std::to_string(size));
        // `last` is inclusive, hence the added one: 0 to 99 of a 1000-byte file is sent as "bytes
        // 0-99/1000" with a slice of 100 bytes.
        response.file = http::FileSlice{open_stored(file), range.first, range.last - range.first + 1};
        return response;
    }
    response.file = http::FileSlice{open_stored(file), 0, size};
    return response;
}

http::ApiError invalid_form() {
    return {400, "files/invalid_form", "Файл не получен: ожидается форма с полем file."};
}

http::ApiError file_missing() { return {400, "files/file_missing", "Выберите файл для загрузки."}; }

// The upload context, under its own name or the one older clients use.
std::string context_of(std::string_view context, std::string_view type) {
    // An empty context field counts as absent, and when both are filled in, context wins over
    // type.
    return upload_context(context.empty() ? type : context);
}

// A form held in memory (a body not received to disk).
StoredFile save_form(Services& services, const http::Caller& who, const http::Request& request) {
    const auto parts = http::parse_multipart(request.header("content-type"), request.body);
    if (!parts) throw invalid_form();
    const http::FormPart* file = nullptr;
    std::string_view context;
    std::string_view type;
    for (const auto& part : *parts) {
        // The first file part with a filename wins and later ones are ignored, while a repeated
        // context or type takes its last value.
        if (part.name == "file" && part.filename && !file) file = &part;
        if (part.name == "context") context = part.data;
        if (part.name == "type") type = part.data;
    }
    if (!file) throw file_missing();
    return services.files.save(who.company_id, who.user_id, context_of(context, type), *file->filename,
                               file->content_type, file->data);
}

// A form received to disk as it arrived: the file's bytes are already written and hashed.
StoredFile save_received_form(Services& services, const http::Caller& who, http::FormSpool& form) {
    // Checked before completeness, so that a disk failure on the server is not reported to the
    // client as a malformed form.
    if (form.failed()) throw std::runtime_error("an upload could not be written to disk");
    if (!form.complete()) throw invalid_form();
    http::SpooledPart* file = nullptr;
    std::string_view context;
    std::string_view type;
    for (auto& part : form.parts()) {
        if (part.name == "file" && part.filename && !file) file = &part;
        if (part.name == "context") context = part.value;
        if (part.name == "type") type = part.value;
    }
    if (!file) throw file_missing();
    return services.files.save_received(who.company_id, who.user_id, context_of(context, type),
                                        *file->filename, file->content_type, form.take(*file),
                                        static_cast<std::int64_t>(file->size), file->sha256);
}

}  // namespace

void add_file_routes(http::Router& router, Services& services, std::size_t upload_limit) {
    router.add(
        "POST", "/upload", http::Access::Member,
        [&services](http::Call& call) {
            const auto& who = call.who();
            // A set `form` means the body went to disk on arrival; otherwise the whole body is in
            // `request.body`.
            const StoredFile stored = call.request.form
                                          ? save_received_form(services, who, *call.request.form)
                                          : save_form(services, who, call.request);
            return http::json_response(201, {{"fileKey", stored.key},
                                             {"url", "/api/v1/files/" + stored.key},
                                             {"name", stored.name},
                                             {"size", stored.size},
                                             {"contentType", stored.content_type}});
        },
        upload_limit, services.files.incoming_folder());

    const auto download = [&services](http::Call& call) {
        const auto file = services.files.find(call.who().company_id, call.param("key"));
        if (!file) throw file_not_found();
        return serve_file(*file, call.request);
    };
    router.add("GET", "/files/{key}", http::Access::MemberLink, download);
    // The handler does not tell HEAD from GET and returns a file slice for both, so leaving out
    // the body is up to the code that sends the response.
    router.add("HEAD", "/files/{key}", http::Access::MemberLink, download);
}

}  // namespace velmo::files
