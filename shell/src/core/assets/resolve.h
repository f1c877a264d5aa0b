#pragma once

#include <string>
#include <string_view>

#include "core/assets/asset_table.h"

namespace velmo {

// What a request URL of the app origin resolves to.
struct ResolvedAsset {
    const AssetEntry* entry = nullptr;  // null only when the table lacks even the root page
    std::string path;                   // the decoded path without its first "/", for the content type
};

// The request path of an app URL: cut at "?" or "#", the origin removed, one trailing "/" removed,
// percent-decoded as UTF-8 (invalid sequences become U+FFFD).
std::string appRequestPath(std::string_view url);

// Tries "/" + path, "/" + path + ".html", "/" + path + "/index.html", then "/index.html".
ResolvedAsset resolveAsset(const AssetTable& table, std::string_view url);

// Percent-decodes bytes ("%zz" stays as it is), then reads them as UTF-8, replacing every maximal
// invalid subsequence with U+FFFD.
std::string percentDecodeUtf8Lossy(std::string_view text);

}  // namespace velmo
