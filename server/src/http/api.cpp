/*
 * Answers every request the server passes in and settles who may open the live socket. handle
 * takes a preflight first, then dispatch picks by path between the fixed answers, the API routes
 * and the web export, and finish adds the shared headers. handle_async keeps only held routes for
 * itself and sends the rest through handle. Both ways into a route share prepare, which checks
 * access before the handler runs, and both turn exceptions into JSON errors.
 */
#include "http/api.h"

#include <nlohmann/json.hpp>

#include "common/encoding.h"
#include "common/log.h"
#include "http/errors.h"
#include "http/json.h"
#include "http/url.h"

namespace velmo::http {

namespace {

// The router sees only what follows this prefix: "/api/v1/users" is matched as "/users".
constexpr std::string_view kApiBase = "/api/v1";

// The scheme is compared without regard to case, while the token keeps its own. The result is
// empty when the header is absent or names another scheme, and callers take empty as "no token".
std::string_view bearer_token(const Request& request) {
    const std::string_view value = trim(request.header("authorization"));
    if (value.size() > 7 && to_lower_ascii(value.substr(0, 7)) == "bearer ") return trim(value.substr(7));
    return {};
}

// Works by exclusion, so an unfamiliar method counts as a write and is refused to read-only
// callers.
bool is_write(const std::string& method) {
    return method != "GET" && method != "HEAD" && method != "OPTIONS";
}

// A numeric loopback address: 127.x.x.x (also IPv4-mapped) or ::1.
bool loopback_address(std::string_view address) {
    if (address.substr(0, 7) == "::ffff:") address.remove_prefix(7);
    if (address == "::1") return true;
    // The digits-and-dots test matters because loopback_caller also passes the Host name here:
    // "127.example" starts the right way but is a name, not an address.
    return address.substr(0, 4) == "127." &&
           address.find_first_not_of("0123456789.") == std::string_view::npos;
}

// Connected over loopback and addressed by a loopback name: a page elsewhere whose name was pointed at
// this machine (DNS rebinding) still sends its own host name.
bool loopback_caller(const Request& request) {
    if (!loopback_address(request.remote)) return false;
    std::string_view host = trim(request.header("host"));
    if (!host.empty() && host.front() == '[') {
        // For "[::1]:8080" the bracket is at 4, so three characters from 1 give "::1". Without a
        // closing bracket the length is 0, and the empty host fails the test below.
        host = host.substr(1, host.find(']') == std::string_view::npos ? 0 : host.find(']') - 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    return to_lower_ascii(host) == "localhost" || loopback_address(host);
}

}  // namespace

// cors_ reads options_, not the moved-from parameter, so options_ must stay declared before cors_.
// The router and the idempotency store are held by reference and must outlive this object.
Api::Api(ApiOptions options, const Router& router, Authenticator authenticate, Idempotency& idempotency)
    : options_(std::move(options)),
      router_(router),
      authenticate_(std::move(authenticate)),
      idempotency_(idempotency),
      cors_(options_.web_origins) {
    if (options_.web_root) web_.emplace(*options_.web_root);
}

// A preflight answer carries its own CORS headers and skips finish.
Response Api::handle(const Request& request) {
    if (auto preflight = cors_.preflight(request)) return *preflight;
    Response response = dispatch(request);
    finish(request, response);
    return response;
}

void Api::finish(const Request& request, Response& response) {
    cors_.decorate(request, response);
    // A value already set by a handler wins.
    if (!response.get("X-Content-Type-Options")) response.set("X-Content-Type-Options", "nosniff");
}

// A held route receives a callback and may answer after this method has returned; any other
// request is answered before it returns.
void Api::handle_async(const Request& request, const std::function<void(Response)>& done) {
    const std::string_view path = request.path;
    const bool api_path = path.substr(0, kApiBase.size() + 1) == std::string(kApiBase) + "/";
    const auto match =
        api_path ? router_.match(request.method, path.substr(kApiBase.size())) : Router::Match{};
    if (!match.route || !match.route->held || cors_.preflight(request)) {
        done(handle(request));
        return;
    }
    // done is copied but request is captured by reference, so the request must stay alive until
    // the answer is given.
    auto respond = [this, &request, done](Response response) {
        finish(request, response);
        done(std::move(response));
    };
    Response refusal;
    try {
        Call call = prepare(request, match);
        // call is a local and ends with this block, so a handler that answers later must keep what
        // it needs. It must not throw after responding, or the refusal below would be a second
        // answer.
        match.route->held(call, respond);
        return;
    } catch (const ApiError& error) {
        // ApiError and the JSON exceptions both derive from std::exception, so the general handler
        // has to come last or they would all become 500.
        refusal = error_response(error);
    } catch (const nlohmann::json::exception&) {
        refusal = error_response(400, "request/invalid_field", "Некорректные данные запроса.");
    } catch (const std::exception& error) {
        log_line(std::string("error: ") + request.method + " " + request.path + ": " + error.what());
        refusal = error_response(500, "server/internal", "Внутренняя ошибка сервера. Повторите позже.");
    }
    respond(std::move(refusal));
}

// Public and TestControl routes leave the caller empty and never look at a token; the loopback
// test stands in for it on TestControl.
Call Api::prepare(const Request& request, const Router::Match& match) {
    const Route& route = *match.route;
    Call call{request, match.params, std::nullopt};
    if (route.access == Access::TestControl && !loopback_caller(request)) {
        throw ApiError(403, "request/loopback_only", "Доступно только с этого компьютера.");
    }
    if (route.access != Access::Public && route.access != Access::TestControl) {
        std::string token(bearer_token(request));
        // A plain link cannot set headers, so these routes also accept the token in the query. The
        // header wins when both are present.
        if (token.empty() && route.access == Access::MemberLink) {
            const auto query = parse_query(request.query);
            if (const auto it = query.find("token"); it != query.end()) token = it->second;
        }
        if (token.empty()) throw errors::unauthorized();
        call.caller = authenticate_(token);
        if (call.caller->read_only && is_write(request.method)) {
            throw ApiError(403, "impersonation_read_only", "Режим просмотра компании — изменения запрещены.");
        }
    }
    return call;
}

// True for requests answered without a route handler or the web export, matching the early
// branches of handle and dispatch.
bool Api::answers_inline(const Request& request) {
    return request.path == "/healthz" || request.path == "/ws" || cors_.preflight(request).has_value();
}

// An empty path means that no route, or no folder on the route, was found for the request.
std::filesystem::path Api::form_folder(const Request& head) {
    const std::string_view path = head.path;
    if (path.substr(0, kApiBase.size()) != kApiBase) return {};
    const auto match = router_.match(head.method, path.substr(kApiBase.size()));
    return match.route ? match.route->form_folder : std::filesystem::path();
}

std::size_t Api::body_limit(const Request& head) {
    const std::string_view path = head.path;
    if (path.substr(0, kApiBase.size()) == kApiBase) {
        const auto match = router_.match(head.method, path.substr(kApiBase.size()));
        // A max_body of 0 means the route sets no limit of its own, so the general JSON limit
        // applies, as it does to unmatched paths.
        if (match.route && match.route->max_body > 0) return match.route->max_body;
    }
    return options_.json_body_limit;
}

Response Api::dispatch(const Request& request) {
    const std::string_view path = request.path;
    if (path == "/healthz") {
        // A fixed answer with no storage behind it: a readiness probe and the benchmark's baseline.
        Response ok;
        ok.set("Content-Type", "application/json; charset=utf-8");
        ok.body = R"({"status":"ok"})";
        return ok;
    }
    // The slash is part of the comparison so that "/api/v10" is not taken for an API path.
    if (path == kApiBase || path.substr(0, kApiBase.size() + 1) == std::string(kApiBase) + "/") {
        return call_route(request);
    }
    if (path == "/ws") {
        return error_response(426, "live/upgrade_required", "Нужно WebSocket-подключение.");
    }
    if (web_) {
        if (auto page = web_->serve(request)) return *page;
    }
    return error_response(404, "request/not_found", "Не найдено.");
}

Response Api::call_route(const Request& request) {
    try {
        const auto match =
            router_.match(request.method, std::string_view(request.path).substr(kApiBase.size()));
        if (!match.route) {
            // A path known under another method gives 405, an unknown one 404.
            if (match.path_known)
                throw ApiError(405, "request/method_not_allowed", "Метод не поддерживается.");
            throw errors::not_found();
        }
        const Route& route = *match.route;
        Call call = prepare(request, match);
        // Repeats are tracked per caller, so a write without one goes straight to its handler even
        // if it carries a key.
        if (call.caller && is_write(request.method)) {
            if (const auto key = repeat_key(request, route.client_id)) {
                return idempotency_.run(*call.caller, *key, request, [&] { return route.handler(call); });
            }
        }
        return route.handler(call);
    } catch (const ApiError& error) {
        return error_response(error);
    } catch (const nlohmann::json::exception&) {
        return error_response(400, "request/invalid_field", "Некорректные данные запроса.");
    } catch (const std::exception& error) {
        log_line(std::string("error: ") + request.method + " " + request.path + ": " + error.what());
        return error_response(500, "server/internal", "Внутренняя ошибка сервера. Повторите позже.");
    }
}

// Yields the caller, or a finished refusal to send in place of the upgrade.
std::variant<Caller, Response> Api::open_socket(const Request& head) {
    if (options_.sockets_refused && options_.sockets_refused()) {
        return error_response(503, "live/sockets_off", "WebSocket-подключения сейчас не принимаются.");
    }
    const std::string_view origin = head.header("origin");
    // Browsers do not apply CORS to WebSockets, so the origin has to be checked here. Clients that
    // send no Origin go on to the token check.
    if (!origin.empty() && !cors_.allowed(origin, head.header("host"))) {
        return error_response(403, "cors/origin_not_allowed", "Запросы с этого адреса не разрешены.");
    }
    // The browser offers the subprotocols "bearer" and the access token.
    std::string_view offered = head.header("sec-websocket-protocol");
    const size_t comma = offered.find(',');
    const std::string_view scheme = trim(offered.substr(0, comma));
    const std::string_view token =
        comma == std::string_view::npos ? std::string_view() : trim(offered.substr(comma + 1));
    // "bearer, abc" gives the token "abc"; a third item would leave a comma in the token and is
    // refused.
    if (scheme != "bearer" || token.empty() || token.find(',') != std::string_view::npos) {
        return error_response(errors::unauthorized());
    }
    try {
        return authenticate_(std::string(token));
    } catch (const ApiError& error) {
        return error_response(error);
    }
}

}  // namespace velmo::http
