#pragma once

#include <sys/socket.h>

#include <optional>
#include <string>
#include <string_view>

namespace velmo::notifications {

// A push endpoint the server may post to. It comes from the browser, so it is held to a safe form:
// https to a public name or address; plain http to loopback only for the test stand-in.
struct Endpoint {
    std::string url;
    std::string origin;  // scheme://host[:port], the token's audience
    std::string host;
};

constexpr std::size_t kMaxEndpointLength = 1024;

// The endpoint, or nothing when it is not allowed. `loopback_allowed`: the server runs with --test-control.
std::optional<Endpoint> parse_endpoint(std::string_view url, bool loopback_allowed);

// An address the server never connects to for a push: loopback, private, link-local, unique-local,
// unspecified, multicast, reserved, and IPv4 written inside IPv6.
bool is_internal_address(const sockaddr* address);
// The same for an address literal; false for a text that is no address.
bool is_internal_address_text(std::string_view text);
bool is_loopback_address(const sockaddr* address);

}  // namespace velmo::notifications
