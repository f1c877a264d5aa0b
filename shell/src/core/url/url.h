#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmo {

// The parts of an absolute URL that the shell's policies look at. Parsing follows the generic
// syntax scheme ":" ["//" authority] path ["?" query] ["#" fragment]; the host is lower-cased ASCII
// without user info and port, as a URL parser reports it.
struct ParsedUrl {
    std::string scheme;
    std::optional<std::string> host;  // absent without an authority; an empty authority is no host
    std::string path;
    std::optional<std::string> query;     // without the "?"
    std::optional<std::string> fragment;  // without the "#"
};

std::optional<ParsedUrl> parseUrl(std::string_view url);

}  // namespace velmo

namespace velmo {

// The origin of an absolute URL with an authority ("scheme://host[:port]"), lower-cased; empty
// for URLs without one (about:blank, data:).
std::string originOf(std::string_view url);

}  // namespace velmo
