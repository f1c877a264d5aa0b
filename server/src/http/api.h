#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "http/cors.h"
#include "http/idempotency.h"
#include "http/router.h"
#include "http/server.h"
#include "http/static_files.h"

namespace velmo::http {

struct ApiOptions {
    std::optional<std::filesystem::path> web_root;  // the static export, when served
    std::vector<std::string> web_origins;           // extra CORS origins
    std::size_t json_body_limit = std::size_t{1024} * 1024;
    std::function<bool()> sockets_refused;  // tests turn the live socket off and on
};

// Checks a bearer token and names its caller; throws ApiError (401, 403) otherwise.
using Authenticator = std::function<Caller(std::string_view token)>;

// The application side of the server: CORS, the REST routes under /api/v1 with their token checks and
// idempotency, the live socket's authorisation, and the web export for every other path.
class Api final : public RequestHandler {
  public:
    Api(ApiOptions options, const Router& router, Authenticator authenticate, Idempotency& idempotency);

    Response handle(const Request& request) override;
    void handle_async(const Request& request, const std::function<void(Response)>& done) override;
    bool answers_inline(const Request& request) override;
    std::filesystem::path form_folder(const Request& head) override;
    std::size_t body_limit(const Request& head) override;
    std::variant<Caller, Response> open_socket(const Request& head) override;

  private:
    Response dispatch(const Request& request);
    Response call_route(const Request& request);
    // The caller of a route, checked as the route's access asks; throws ApiError.
    Call prepare(const Request& request, const Router::Match& match);
    void finish(const Request& request, Response& response);

    ApiOptions options_;
    const Router& router_;
    Authenticator authenticate_;
    Idempotency& idempotency_;
    Cors cors_;
    std::optional<StaticFiles> web_;
};

}  // namespace velmo::http
