#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/message.h"

namespace velmo::http {

// Cross-origin rules: the desktop shell's app origin, the configured web origins, loopback pages on any
// port, and the server's own origin.
class Cors {
  public:
    explicit Cors(std::vector<std::string> extra_origins);

    bool allowed(std::string_view origin, std::string_view host) const;

    // The answer to a preflight (OPTIONS with Access-Control-Request-Method), or nothing for other requests.
    std::optional<Response> preflight(const Request& request) const;

    // Adds the CORS headers of an allowed origin to an ordinary answer.
    void decorate(const Request& request, Response& response) const;

  private:
    std::vector<std::string> origins_;
};

}  // namespace velmo::http
