#include "files/routes.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "files/byte_range.h"
#include "files/contexts.h"
#include "files/display.h"
#include "files/file_store.h"
#include "http/errors.h"
#include "http/json.h"
#include "http/multipart.h"
#include "http/url.h"

namespace velmo::files {

namespace {

http::ApiError file_not_found() { return http::errors::not_found("files/not_found", "Файл не найден."); }

std::string read_slice(const std::filesystem::path& path, std::uint64_t first, std::uint64_t count) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("a stored file is missing on disk");
    in.seekg(static_cast<std::streamoff>(first));
    std::string data(count, '\0');
    in.read(data.data(), static_cast<std::streamsize>(count));
    if (static_cast<std::uint64_t>(in.gcount()) != count)
        throw std::runtime_error("a stored file is shorter than recorded");
    return data;
}

http::Response serve_file(const StoredFile& file, const http::Request& request) {
    const auto size = static_cast<std::uint64_t>(file.size);
    http::Response response;
    response.set("Accept-Ranges", "bytes");
    response.set("Cache-Control", "private, max-age=31536000, immutable");
    for (auto& [name, value] : display_headers(file.content_type, file.name)) response.set(name, value);

    const auto range = parse_byte_range(request.header("range"), size);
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
        response.body = read_slice(file.path, range.first, range.last - range.first + 1);
        return response;
    }
    response.body = read_slice(file.path, 0, size);
    return response;
}

}  // namespace

void add_file_routes(http::Router& router, Services& services, std::size_t upload_limit) {
    router.add(
        "POST", "/upload", http::Access::Member,
        [&services](http::Call& call) {
            const auto& who = call.who();
            const auto parts = http::parse_multipart(call.request.header("content-type"), call.request.body);
            if (!parts) {
                throw http::ApiError(400, "files/invalid_form",
                                     "Файл не получен: ожидается форма с полем file.");
            }
            const http::FormPart* file = nullptr;
            std::string_view context;
            std::string_view type;  // the same, under the name older clients use
            for (const auto& part : *parts) {
                if (part.name == "file" && part.filename && !file) file = &part;
                if (part.name == "context") context = part.data;
                if (part.name == "type") type = part.data;
            }
            if (!file) throw http::ApiError(400, "files/file_missing", "Выберите файл для загрузки.");
            const auto stored = services.files.save(who.company_id, who.user_id,
                                                    upload_context(context.empty() ? type : context),
                                                    *file->filename, file->content_type, file->data);
            return http::json_response(201, {{"fileKey", stored.key},
                                             {"url", "/api/v1/files/" + stored.key},
                                             {"name", stored.name},
                                             {"size", stored.size},
                                             {"contentType", stored.content_type}});
        },
        upload_limit);

    const auto download = [&services](http::Call& call) {
        const auto file = services.files.find(call.who().company_id, call.param("key"));
        if (!file) throw file_not_found();
        return serve_file(*file, call.request);
    };
    router.add("GET", "/files/{key}", http::Access::MemberLink, download);
    router.add("HEAD", "/files/{key}", http::Access::MemberLink, download);
}

}  // namespace velmo::files
