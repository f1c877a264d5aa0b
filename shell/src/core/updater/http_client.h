#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmo {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string url;
    HttpHeaders headers;
    std::optional<std::chrono::milliseconds> timeout;  // none: no limit
    std::optional<std::string> proxy;                  // none: the client's standard proxy handling
};

struct HttpResponse {
    long status = 0;
    std::string body;  // empty when the body went to the chunk callback
};

// Called for every received chunk of a 2xx answer, with the answer's Content-Length when known.
using ChunkSink = std::function<void(std::optional<std::uint64_t> contentLength, std::string_view chunk)>;

// An HTTPS client that follows redirects. Throws HttpTransportError (with the client's text) when
// no answer arrived.
class HttpClient {
  public:
    virtual ~HttpClient() = default;
    virtual HttpResponse get(const HttpRequest& request, const ChunkSink& sink = {}) = 0;
};

struct HttpTransportError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

bool hasHeader(const HttpHeaders& headers, std::string_view name);

}  // namespace velmo
