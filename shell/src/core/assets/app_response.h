#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/assets/asset_stream.h"
#include "core/assets/asset_table.h"

namespace velmo {

// The answer to one request of the app scheme, before it is handed to the web view.
struct AppResponse {
    int status = 200;
    std::string contentType;
    std::string body;
};

// The same answer with its body still to be decoded as it is read. A failed answer has no stream
// and carries its text in `body`.
struct AppStreamResponse {
    int status = 200;
    std::string contentType;
    std::unique_ptr<AssetStream> stream;
    std::string body;
};

// Resolves the URL in the table, decodes the entry's head and chooses the content type from it. A
// damaged head, or a table without even the root page, answers 500 with the reason as plain text.
AppStreamResponse openAppRequest(const AssetTable& table, std::string_view url);

// The whole answer at once: a stream damaged anywhere answers 500 with the reason.
AppResponse answerAppRequest(const AssetTable& table, std::string_view url);

}  // namespace velmo
