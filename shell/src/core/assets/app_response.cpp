/*
 * Turns an app URL into an answer, in two forms that share one opening step. `openAppRequest`
 * resolves the URL, decodes the head to pick the content type and leaves the body in the stream;
 * `answerAppRequest` calls it and drains that stream into a string. A failure on opening becomes a
 * 500 whose text is already in the body.
 */
#include "core/assets/app_response.h"

#include "core/assets/content_type.h"
#include "core/assets/resolve.h"

namespace velmo {
namespace {

std::string decodeFailure(std::string_view key, const std::string& error) {
    return "failed to decompress " + std::string(key) + ": " + error;
}

}  // namespace

AppStreamResponse openAppRequest(const AssetTable& table, std::string_view url) {
    ResolvedAsset resolved = resolveAsset(table, url);
    AppStreamResponse response;
    if (!resolved.entry) {
        response.status = 500;
        response.contentType = "text/plain";
        response.body = "asset not found: " + std::string(resolved.path());
        return response;
    }
    // The stream keeps a reference to the entry, so the entry must outlive the response.
    auto stream = std::make_unique<AssetStream>(*resolved.entry);
    std::string error;
    if (!stream->start(error)) {
        response.status = 500;
        response.contentType = "text/plain";
        response.body = decodeFailure(resolved.entry->key, error);
        return response;
    }
    // `head()` is empty until `start()` has run, and `stream` is null after the move below.
    response.contentType = std::string(contentTypeFor(resolved.path(), stream->head()));
    response.stream = std::move(stream);
    return response;
}

AppResponse answerAppRequest(const AssetTable& table, std::string_view url) {
    AppStreamResponse opened = openAppRequest(table, url);
    AppResponse response{opened.status, std::move(opened.contentType), std::move(opened.body)};
    if (!opened.stream) return response;
    AssetStream& stream = *opened.stream;
    std::string error;
    std::size_t written = 0, got = 0;
    // The entry's size is known, so one allocation normally holds the whole file.
    response.body.resize(stream.size() > 0 ? stream.size() : 4096);
    for (;;) {
        // A full buffer must grow even at the expected size: reading into no space also gives 0
        // bytes, which would pass for the end before the decoder had confirmed it.
        if (written == response.body.size()) response.body.resize(response.body.size() * 2);
        auto* out = reinterpret_cast<std::uint8_t*>(response.body.data()) + written;
        if (!stream.read({out, response.body.size() - written}, got, error))
            return AppResponse{500, "text/plain", decodeFailure(stream.key(), error)};
        if (got == 0) break;
        written += got;
    }
    response.body.resize(written);
    return response;
}

}  // namespace velmo
