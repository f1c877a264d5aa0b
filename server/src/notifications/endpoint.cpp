/*
 * Decides where the server may send a push. parse_endpoint judges the text of a URL before it is
 * accepted, and is_internal_address judges a socket address, so that open_socket can repeat the
 * check on what a name resolved to. Both rest on the ranges in internal_v4 and internal_v6, while
 * names are judged by their spelling alone. Unknown cases lean towards refusal: a null address or
 * an unfamiliar family counts as internal and not as loopback.
 */
#include "notifications/endpoint.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "common/encoding.h"

namespace velmo::notifications {

namespace {

bool internal_v4(std::uint32_t a) {
    const auto in = [a](std::uint32_t net, int bits) { return (a >> (32 - bits)) == (net >> (32 - bits)); };
    return in(0x00000000, 8) || in(0x0A000000, 8) || in(0x64400000, 10) || in(0x7F000000, 8) ||
           in(0xA9FE0000, 16) || in(0xAC100000, 12) || in(0xC0000000, 24) || in(0xC0000200, 24) ||
           in(0xC0A80000, 16) || in(0xC6120000, 15) || in(0xC6336400, 24) || in(0xCB007100, 24) ||
           in(0xE0000000, 4) || in(0xF0000000, 4);
}

// Reads four bytes in network order into the host-order number internal_v4 expects: 10, 0, 0, 1
// becomes 0x0A000001.
std::uint32_t v4_at(const std::uint8_t* b) {
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

bool internal_v6(const std::uint8_t* b) {
    static const std::array<std::uint8_t, 12> mapped{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    static const std::array<std::uint8_t, 12> nat64{0, 0x64, 0xff, 0x9b, 0, 0, 0, 0, 0, 0, 0, 0};
    // IPv4 written inside IPv6 is judged as the IPv4 address it carries.
    if (std::memcmp(b, mapped.data(), 12) == 0 || std::memcmp(b, nat64.data(), 12) == 0)
        return internal_v4(v4_at(b + 12));
    if (b[0] == 0x20 && b[1] == 0x02) return internal_v4(v4_at(b + 2));  // 6to4
    // ::/96 holds the unspecified address, loopback and the old IPv4-compatible form.
    if (std::all_of(b, b + 12, [](std::uint8_t x) { return x == 0; })) return true;
    return (b[0] & 0xfe) == 0xfc ||                                         // unique local fc00::/7
           (b[0] == 0xfe && (b[1] & 0xc0) == 0x80) ||                       // link-local fe80::/10
           (b[0] == 0xfe && (b[1] & 0xc0) == 0xc0) ||                       // old site-local fec0::/10
           b[0] == 0xff ||                                                  // multicast
           (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0x0d && b[3] == 0xb8);  // documentation
}

bool ends_with(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool is_dotted_v4(std::string_view host) {
    in_addr a{};
    return inet_pton(AF_INET, std::string(host).c_str(), &a) == 1;
}

// Names that only mean something inside a network, or that resolvers read as numbers.
bool internal_name(std::string_view host) {
    // The comparisons are case-sensitive, so the host must already be lower case, as
    // parse_endpoint makes it.
    if (host == "localhost" || ends_with(host, ".localhost") || ends_with(host, ".local") ||
        ends_with(host, ".internal") || ends_with(host, ".home.arpa") || ends_with(host, ".lan")) {
        return true;
    }
    // A name without a dot can only be resolved through local search rules, so it counts as
    // internal.
    const auto dot = host.rfind('.');
    if (dot == std::string_view::npos) return true;
    const auto last = host.substr(dot + 1);
    // A real top-level label has a letter; "2130706433" or "0x7f.1" would be read as addresses.
    return std::none_of(last.begin(), last.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

bool valid_name(std::string_view host) {
    // Refusing a trailing dot also matters for internal_name: "printer.local." would not match the
    // ".local" suffix.
    if (host.empty() || host.size() > 253 || host.front() == '.' || host.back() == '.' || host.front() == '-')
        return false;
    return std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    });
}

}  // namespace

bool is_internal_address(const sockaddr* address) {
    if (!address) return true;
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        return internal_v4(ntohl(v4->sin_addr.s_addr));
    }
    if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        return internal_v6(v6->sin6_addr.s6_addr);
    }
    // Neither IPv4 nor IPv6: nothing is known about the target, so it is refused.
    return true;
}

bool is_loopback_address(const sockaddr* address) {
    if (!address) return false;
    if (address->sa_family == AF_INET) {
        return (ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr) >> 24) == 127;
    }
    if (address->sa_family == AF_INET6) {
        const auto& a = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
        return IN6_IS_ADDR_LOOPBACK(&a) || (IN6_IS_ADDR_V4MAPPED(&a) && a.s6_addr[12] == 127);
    }
    return false;
}

// Tries the text as IPv4, then as IPv6, and passes the parsed address to is_internal_address. The
// family has to be filled in first, because that check chooses its branch by it. A false result
// for a name says nothing about where it resolves, so names need internal_name as well.
bool is_internal_address_text(std::string_view text) {
    const std::string s(text);
    sockaddr_in v4{};
    sockaddr_in6 v6{};
    if (inet_pton(AF_INET, s.c_str(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        return is_internal_address(reinterpret_cast<const sockaddr*>(&v4));
    }
    if (inet_pton(AF_INET6, s.c_str(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        return is_internal_address(reinterpret_cast<const sockaddr*>(&v6));
    }
    return false;
}

std::optional<Endpoint> parse_endpoint(std::string_view url, bool loopback_allowed) {
    if (url.empty() || url.size() > kMaxEndpointLength) return std::nullopt;
    // Printable ASCII only: no spaces, controls or raw non-ASCII that parsers might read differently.
    if (!std::all_of(url.begin(), url.end(), [](char c) { return c > 0x20 && c < 0x7f; }))
        return std::nullopt;
    // Parsers disagree on a backslash, which some treat as a slash, so the host seen here could
    // differ from the one curl connects to. A fragment is never sent to a server and has no place
    // in an endpoint.
    if (url.find('#') != std::string_view::npos || url.find('\\') != std::string_view::npos)
        return std::nullopt;

    bool secure = false;
    std::string_view rest;
    if (url.starts_with("https://")) {
        secure = true;
        rest = url.substr(8);
    } else if (url.starts_with("http://")) {
        rest = url.substr(7);
    } else {
        return std::nullopt;
    }
    const auto authority_end = rest.find_first_of("/?");
    const std::string_view authority = rest.substr(0, authority_end);
    // Text before an '@' would be user information, which can make a URL look as if it led to
    // another host.
    if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;

    std::string host;
    std::string_view port;
    bool v6_literal = false;
    // An IPv6 literal contains colons itself, so its port can only be looked for after the closing
    // bracket.
    if (authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = std::string(authority.substr(1, close - 1));
        in6_addr a{};
        if (inet_pton(AF_INET6, host.c_str(), &a) != 1) return std::nullopt;
        const auto after = authority.substr(close + 1);
        if (!after.empty() && after.front() != ':') return std::nullopt;
        if (!after.empty()) port = after.substr(1);
        v6_literal = true;
    } else {
        const auto colon = authority.find(':');
        host = to_lower_ascii(authority.substr(0, colon));
        if (colon != std::string_view::npos) port = authority.substr(colon + 1);
        if (!valid_name(host)) return std::nullopt;
    }
    // A name followed by a bare colon, such as "push.example.com:", is refused instead of being
    // read as having no port.
    if (authority.find(':') != std::string_view::npos && !v6_literal && port.empty()) return std::nullopt;
    if (!port.empty()) {
        // The length and digit checks come first so that std::stoi can neither throw nor overflow:
        // five digits give at most 99999, which the range check then refuses.
        if (port.size() > 5 ||
            !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            std::stoi(std::string(port)) < 1 || std::stoi(std::string(port)) > 65535) {
            return std::nullopt;
        }
    }

    const bool loopback = host == "127.0.0.1" || host == "localhost" || host == "::1";
    if (loopback) {
        if (!loopback_allowed) return std::nullopt;
    } else {
        if (!secure) return std::nullopt;
        if (v6_literal || is_dotted_v4(host)) {
            if (is_internal_address_text(host)) return std::nullopt;
        } else if (internal_name(host)) {
            return std::nullopt;
        }
    }
    const std::string shown_host = v6_literal ? "[" + host + "]" : host;
    Endpoint endpoint;
    endpoint.url = std::string(url);
    endpoint.origin = std::string(secure ? "https://" : "http://") + shown_host +
                      (port.empty() ? "" : ":" + std::string(port));
    endpoint.host = host;
    return endpoint;
}

}  // namespace velmo::notifications
