#pragma once

#include <string>
#include <string_view>

#include "core/assets/asset_table.h"

namespace velmo {

// The answer to one request of the app scheme, before it is handed to the web view.
struct AppResponse {
    int status = 200;
    std::string contentType;
    std::string body;
};

// Resolves the URL in the table, decompresses the entry and chooses its content type. A failed
// decompression, or a table without even the root page, answers 500 with the reason as plain text.
AppResponse answerAppRequest(const AssetTable& table, std::string_view url);

}  // namespace velmo
