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
    std::optional<std::chrono::milliseconds> timeout;         // the whole transfer; none: no limit
    std::optional<std::string> proxy;                         // none: the client's standard proxy handling
    std::optional<std::chrono::milliseconds> connectTimeout;  // up to the end of the TLS handshake
    // Given up when slower than this many bytes a second for `lowSpeedTime`; 0: no such limit.
    std::uint64_t lowSpeedBytesPerSecond = 0;
    std::chrono::seconds lowSpeedTime{0};
};

struct HttpResponse {
    long status = 0;
};

// Called for every received chunk of a 2xx answer, with the answer's Content-Length when known.
// Returning false ends the transfer (the client then throws HttpTransportError).
using ChunkSink = std::function<bool(std::optional<std::uint64_t> contentLength, std::string_view chunk)>;

// An HTTPS client that follows redirects. The body of a 2xx answer goes to the sink, chunk by chunk;
// other bodies are dropped. Throws HttpTransportError (with the client's text) when no answer
// arrived or the transfer was ended.
class HttpClient {
  public:
    virtual ~HttpClient() = default;
    virtual HttpResponse get(const HttpRequest& request, const ChunkSink& sink) = 0;
};

struct HttpTransportError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

bool hasHeader(const HttpHeaders& headers, std::string_view name);

}  // namespace velmo
