#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/open_file.h"

namespace velmo::http {

class FormSpool;

// A request as the handlers see it: no networking types, so most of the server never includes Beast.
struct Request {
    std::string method;                          // upper case: "GET", "POST", …
    std::string target;                          // as received, with the query
    std::string path;                            // percent-encoded path without the query
    std::string query;                           // raw query string without "?"
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    // A form its route receives to disk (Route::form_folder); `body` is then empty.
    std::shared_ptr<FormSpool> form;
    std::string remote;  // peer address ("127.0.0.1", "::1"); test-only routes serve loopback callers only

    // Header value, or empty when absent.
    std::string_view header(std::string_view name) const;
    bool has_header(std::string_view name) const;
};

struct Response {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Sent instead of `body` when set (downloads): read from disk while it is written to the socket.
    std::optional<FileSlice> file;

    Response& set(std::string name, std::string value);
    std::optional<std::string_view> get(std::string_view name) const;  // case-insensitive
};

}  // namespace velmo::http
