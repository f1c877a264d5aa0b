#include "core/assets/app_response.h"

#include "core/assets/content_type.h"
#include "core/assets/resolve.h"

namespace velmo {
namespace {

AppResponse failure(std::string text) { return AppResponse{500, "text/plain", std::move(text)}; }

}  // namespace

AppResponse answerAppRequest(const AssetTable& table, std::string_view url) {
    ResolvedAsset resolved = resolveAsset(table, url);
    if (!resolved.entry) return failure("asset not found: " + resolved.path);
    AppResponse response;
    std::string error;
    if (!brotliDecompress(resolved.entry->compressed(), resolved.entry->size, response.body, error))
        return failure("failed to decompress " + std::string(resolved.entry->key) + ": " + error);
    auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(response.body.data()), response.body.size());
    response.contentType = std::string(contentTypeFor(resolved.path, bytes));
    return response;
}

}  // namespace velmo
