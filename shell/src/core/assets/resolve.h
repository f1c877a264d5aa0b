#pragma once

#include <string>
#include <string_view>

#include "core/assets/asset_table.h"

namespace velmo {

// What a request URL of the app origin resolves to. Its path may point into the URL, which must
// outlive it: nearly every request path is plain ASCII, and then nothing is copied.
struct ResolvedAsset {
    const AssetEntry* entry = nullptr;  // null only when the table lacks even the root page

    // The decoded path without its first "/", for the content type.
    std::string_view path() const noexcept { return decoded_ ? std::string_view(decodedPath_) : plainPath_; }

    void setPlain(std::string_view path) noexcept {
        plainPath_ = path;
        decoded_ = false;
    }
    void setDecoded(std::string path) {
        decodedPath_ = std::move(path);
        decoded_ = true;
    }

  private:
    std::string_view plainPath_;
    std::string decodedPath_;
    bool decoded_ = false;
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
