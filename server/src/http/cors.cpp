/*
 * Decides which origins may read the server's answers and writes the headers that tell the browser
 * so. allowed makes the decision for both uses: preflight answers or refuses the browser's advance
 * question, and decorate marks ordinary responses.
 */
#include "http/cors.h"

#include <algorithm>

#include "http/errors.h"

namespace velmo::http {

namespace {

constexpr std::string_view kAppOrigin = "app://localhost";
constexpr const char* kAllowMethods = "GET, POST, PUT, PATCH, DELETE, OPTIONS";
// A page on another origin can send a non-standard request header only if it is listed here;
// otherwise its browser stops at the preflight.
constexpr const char* kAllowHeaders =
    "Authorization, Content-Type, Idempotency-Key, Range, X-Telegram-Init-Data";
constexpr const char* kExposeHeaders = "Content-Range, Content-Length, x-velmo-segmented";

// "http://127.0.0.1" or "http://localhost" with an optional numeric port.
bool is_loopback_page(std::string_view origin) {
    for (std::string_view prefix : {"http://127.0.0.1", "http://localhost"}) {
        if (origin.substr(0, prefix.size()) != prefix) continue;
        std::string_view rest = origin.substr(prefix.size());
        if (rest.empty()) return true;
        if (rest.front() != ':' || rest.size() < 2 || rest.size() > 6) return false;
        return std::all_of(rest.begin() + 1, rest.end(), [](char c) { return c >= '0' && c <= '9'; });
    }
    return false;
}

}  // namespace

Cors::Cors(std::vector<std::string> extra_origins) : origins_(std::move(extra_origins)) {
    // Browsers send Origin without a trailing slash, so a configured one would never compare
    // equal.
    for (auto& origin : origins_) {
        while (!origin.empty() && origin.back() == '/') origin.pop_back();
    }
}

bool Cors::allowed(std::string_view origin, std::string_view host) const {
    if (origin.empty()) return false;
    if (origin == kAppOrigin || is_loopback_page(origin)) return true;
    if (std::find(origins_.begin(), origins_.end(), origin) != origins_.end()) return true;
    return !host.empty() && origin.substr(0, 7) == "http://" && origin.substr(7) == host;
}

std::optional<Response> Cors::preflight(const Request& request) const {
    if (request.method != "OPTIONS" || !request.has_header("access-control-request-method"))
        return std::nullopt;
    const std::string_view origin = request.header("origin");
    if (!allowed(origin, request.header("host"))) {
        return error_response(403, "cors/origin_not_allowed", "Запросы с этого адреса не разрешены.");
    }
    Response response;
    response.status = 204;
    response.set("Access-Control-Allow-Origin", std::string(origin));
    response.set("Access-Control-Allow-Methods", kAllowMethods);
    response.set("Access-Control-Allow-Headers", kAllowHeaders);
    response.set("Access-Control-Max-Age", "600");
    // Keeps a cache from reusing one origin's answer for another.
    response.set("Vary", "Origin");
    return response;
}

void Cors::decorate(const Request& request, Response& response) const {
    const std::string_view origin = request.header("origin");
    // The response still goes out, but without these headers the browser withholds it from the
    // page.
    if (!allowed(origin, request.header("host"))) return;
    response.set("Access-Control-Allow-Origin", std::string(origin));
    response.set("Access-Control-Expose-Headers", kExposeHeaders);
    response.set("Vary", "Origin");
}

}  // namespace velmo::http
