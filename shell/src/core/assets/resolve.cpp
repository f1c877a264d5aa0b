/*
 * Maps a request URL to an entry of the asset table and to the path used for its content type.
 * resolveAsset trims the URL with rawRequestPath, decodes it only if it holds an escape or a
 * non-ASCII byte, and then looks up candidate keys assembled by KeyBuilder. appRequestPath runs
 * the same trimming and decoding but returns just the text. An undecoded path stays a view into
 * the URL, while a decoded one is owned by the result.
 */
#include "core/assets/resolve.h"

#include <algorithm>

#include "core/config/app_origin.h"

namespace velmo {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at `i`, or 0 with `bad` set to the length of the maximal
// subpart to replace by one U+FFFD.
std::size_t utf8SequenceAt(std::string_view s, std::size_t i, std::size_t& bad) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b0 = byte(i);
    // A byte that cannot start a sequence is replaced on its own; the loop below raises this when
    // a longer prefix was valid.
    bad = 1;
    if (b0 < 0x80) return 1;
    std::size_t need;
    unsigned char lo = 0x80, hi = 0xBF;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII characters.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        // Only the first continuation byte has a narrower range. After 0xE0 and 0xF0 the raised
        // minimum rules out overlong forms, after 0xED the lowered maximum rules out surrogates,
        // and after 0xF4 it rules out values above U+10FFFF.
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        if (i + k >= s.size()) {
            bad = k;
            return 0;
        }
        unsigned char b = byte(i + k);
        unsigned char min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xBF;
        if (b < min || b > max) {
            // The k bytes before this one formed a valid prefix and are replaced together. For E2
            // 82 41 the check fails at k = 2, so E2 82 becomes one U+FFFD and 41 is then read
            // afresh as "A".
            bad = k;
            return 0;
        }
    }
    return need + 1;
}

}  // namespace

std::string percentDecodeUtf8Lossy(std::string_view text) {
    // Nearly every request path is plain ASCII without escapes: nothing to decode or replace.
    if (std::all_of(text.begin(), text.end(), [](char c) { return c != '%' && static_cast<unsigned char>(c) < 0x80; }))
        return std::string(text);
    // Escapes are turned into bytes in a first pass because one character may span several of
    // them: "%C3%A9" is valid UTF-8 only once both bytes stand side by side.
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must exist, so a "%" or "%4" at the end of the text is copied unchanged.
        if (text[i] == '%' && i + 2 < text.size()) {
            int h = hexValue(text[i + 1]), l = hexValue(text[i + 2]);
            if (h >= 0 && l >= 0) {
                bytes.push_back(static_cast<char>(h * 16 + l));
                // Skips the two digits; the loop's own increment passes the "%".
                i += 2;
                continue;
            }
        }
        bytes.push_back(text[i]);
    }
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t bad = 0;
        std::size_t len = utf8SequenceAt(bytes, i, bad);
        if (len > 0) {
            out.append(bytes, i, len);
            i += len;
        } else {
            out.append(kReplacement);
            i += bad;
        }
    }
    return out;
}

namespace {

// The request path of an app URL before percent-decoding.
std::string_view rawRequestPath(std::string_view url) {
    // One pass; find_first_of would scan the two-character set once per character.
    if (auto cut = std::find_if(url.begin(), url.end(), [](char c) { return c == '?' || c == '#'; });
        cut != url.end())
        url = url.substr(0, static_cast<std::size_t>(cut - url.begin()));
    // The query was cut first, so the slash test below sees the end of the path: "/docs/?x=1"
    // becomes "/docs", and "/" becomes empty. Escapes are still undecoded, so "%3F" remains part
    // of the path and does not start a query.
    if (url.starts_with(kAppOrigin)) url.remove_prefix(kAppOrigin.size());
    if (url.ends_with('/')) url.remove_suffix(1);
    return url;
}

bool needsDecoding(std::string_view path) {
    return std::any_of(path.begin(), path.end(),
                       [](char c) { return c == '%' || static_cast<unsigned char>(c) >= 0x80; });
}

// "/" + path + a suffix, in a stack buffer when it fits (every key of the export does), so a lookup
// allocates nothing.
class KeyBuilder {
  public:
    explicit KeyBuilder(std::string_view path) : pathSize_(path.size()) {
        // Reserves room for the longest suffix up front, so with() needs no checks of its own.
        // Paths of up to 256 - 1 - 11 = 244 characters stay in the stack buffer.
        if (1 + path.size() + kLongestSuffix > sizeof stack_) {
            heap_.resize(1 + path.size() + kLongestSuffix);
            key_ = heap_.data();
        }
        key_[0] = '/';
        std::copy(path.begin(), path.end(), key_ + 1);
    }
    // key_ may point into this object's own stack_, so a copied pointer would still refer to the
    // source object's buffer.
    KeyBuilder(const KeyBuilder&) = delete;
    KeyBuilder& operator=(const KeyBuilder&) = delete;

    // Writes over the previous suffix, so a returned view is good only until the next call. The
    // suffix must not exceed kLongestSuffix.
    std::string_view with(std::string_view suffix) {
        std::copy(suffix.begin(), suffix.end(), key_ + 1 + pathSize_);
        return {key_, 1 + pathSize_ + suffix.size()};
    }

    static constexpr std::size_t kLongestSuffix = 11;  // "/index.html"

  private:
    char stack_[256];
    char* key_ = stack_;
    std::size_t pathSize_;
    std::string heap_;
};

}  // namespace

std::string appRequestPath(std::string_view url) { return percentDecodeUtf8Lossy(rawRequestPath(url)); }

ResolvedAsset resolveAsset(const AssetTable& table, std::string_view url) {
    ResolvedAsset out;
    std::string_view raw = rawRequestPath(url);
    if (needsDecoding(raw)) {
        std::string path = percentDecodeUtf8Lossy(raw);
        // front() is valid here: the raw path held at least one character, and decoding never
        // turns a non-empty text into an empty one. The slash goes because KeyBuilder puts its own
        // in front.
        if (path.front() == '/') path.erase(0, 1);
        out.setDecoded(std::move(path));
    } else if (raw.empty()) {
        // The root request gets a file name, so that the path has an extension for the content
        // type and the first lookup asks for "/index.html".
        out.setPlain("index.html");
    } else {
        if (raw.front() == '/') raw.remove_prefix(1);
        out.setPlain(raw);
    }
    KeyBuilder key(out.path());
    for (std::string_view suffix : {"", ".html", "/index.html"}) {
        if ((out.entry = table.find(key.with(suffix)))) break;
    }
    // An unknown path is answered with the root page, while path() keeps the requested one.
    if (!out.entry) out.entry = table.find("/index.html");
    return out;
}

}  // namespace velmo
