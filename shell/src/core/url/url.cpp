/*
 * Splits absolute URLs into their parts and builds origin strings, taking the text as given, with
 * no percent-decoding and no path normalisation. parseUrl peels off the scheme, the fragment, the
 * query and the authority in that order, so what is left is the path. originOf uses parseUrl to
 * turn away input without a host, then cuts the authority out of the URL again, because ParsedUrl
 * does not carry the port.
 */
#include "core/url/url.h"

namespace velmo {
namespace {

bool isSchemeChar(char c, bool first) {
    bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (first) return alpha;
    return alpha || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The cast keeps bytes from 0x80 up, such as those of UTF-8 text, from being negative and so
// counting as control characters where char is signed.
bool isControlOrSpace(char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; }

}  // namespace

std::optional<ParsedUrl> parseUrl(std::string_view url) {
    // Outer spaces and control characters are dropped, as browsers do; inner ones make it invalid.
    while (!url.empty() && isControlOrSpace(url.front())) url.remove_prefix(1);
    while (!url.empty() && isControlOrSpace(url.back())) url.remove_suffix(1);
    for (char c : url)
        if (isControlOrSpace(c)) return std::nullopt;

    size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    ParsedUrl out;
    for (size_t i = 0; i < colon; ++i) {
        if (!isSchemeChar(url[i], i == 0)) return std::nullopt;
        out.scheme.push_back(lower(url[i]));
    }
    std::string_view rest = url.substr(colon + 1);

    // The fragment goes first because a "?" after the "#" belongs to it: "a:b#c?d" has the
    // fragment "c?d" and no query.
    if (size_t hash = rest.find('#'); hash != std::string_view::npos) {
        out.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    if (size_t question = rest.find('?'); question != std::string_view::npos) {
        out.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        size_t slash = rest.find_first_of("/\\");
        std::string_view authority = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
        if (size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
        std::string_view host = authority;
        // An IPv6 literal has colons of its own, so a port can only start after the bracket:
        // "[::1]:80" gives "[::1]".
        if (host.starts_with('[')) {
            size_t close = host.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            std::string_view after = host.substr(close + 1);
            if (!after.empty() && after.front() != ':') return std::nullopt;
            host = host.substr(0, close + 1);
        } else if (size_t port = host.find(':'); port != std::string_view::npos) {
            std::string_view digits = host.substr(port + 1);
            for (char c : digits)
                if (c < '0' || c > '9') return std::nullopt;
            host = host.substr(0, port);
        }
        if (!host.empty()) {
            std::string h;
            h.reserve(host.size());
            for (char c : host) h.push_back(lower(c));
            out.host = std::move(h);
        }
    }
    out.path = std::string(rest);
    return out;
}

}  // namespace velmo

namespace velmo {

std::string originOf(std::string_view url) {
    auto parsed = parseUrl(url);
    if (!parsed || !parsed->host) return {};
    // A host was found, so the first "//" is the one right after the scheme.
    std::size_t start = url.find("//") + 2;
    std::size_t end = url.find_first_of("/?#\\", start);
    std::string_view authority =
        url.substr(start, end == std::string_view::npos ? url.size() - start : end - start);
    if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string out = parsed->scheme + "://";
    for (char c : authority) out.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c);
    return out;
}

}  // namespace velmo
