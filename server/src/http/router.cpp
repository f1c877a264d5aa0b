/*
 * Finds the route for a method and path by comparing the path segment by segment with the
 * registered patterns. add and add_held cut patterns with the same split_path that match applies
 * to requests, so both sides agree on what a segment is. match returns a pointer into routes_,
 * which a later registration can invalidate.
 */
#include "http/router.h"

#include "http/errors.h"
#include "http/url.h"

namespace velmo::http {

const Caller& Call::who() const {
    if (!caller) throw errors::unauthorized();
    return *caller;
}

const std::string& Call::param(const std::string& name) const {
    const auto it = params.find(name);
    // A missing name is a mismatch between handler and pattern, not bad client input, hence
    // logic_error.
    if (it == params.end()) throw std::logic_error("route has no parameter " + name);
    return it->second;
}

std::map<std::string, std::string> Call::query() const { return parse_query(request.query); }

namespace {

std::vector<std::string_view> split_path(std::string_view path) {
    std::vector<std::string_view> parts;
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    while (true) {
        const size_t slash = path.find('/');
        // The path /users/5/ gives users, 5 and an empty last segment, so it does not match
        // /users/{id}; an empty path gives one empty segment.
        parts.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return parts;
}

bool is_param(const std::string& segment) {
    return segment.size() > 2 && segment.front() == '{' && segment.back() == '}';
}

}  // namespace

Route& Router::add(std::string method, std::string_view pattern, Access access, Handler handler,
                   std::size_t max_body, std::filesystem::path form_folder) {
    Route route{std::move(method), {}, access, std::move(handler), max_body, {}, std::move(form_folder), {}};
    for (auto part : split_path(pattern)) route.segments.emplace_back(part);
    return routes_.emplace_back(std::move(route));
}

void Router::add_held(std::string method, std::string_view pattern, Access access, HeldHandler handler) {
    Route route{std::move(method), {}, access, {}, 0, std::move(handler), {}};
    for (auto part : split_path(pattern)) route.segments.emplace_back(part);
    routes_.push_back(std::move(route));
}

Router::Match Router::match(std::string_view method, std::string_view path) const {
    const auto parts = split_path(path);
    Match best;
    int best_literals = -1;
    for (const Route& route : routes_) {
        if (route.segments.size() != parts.size()) continue;
        std::map<std::string, std::string> params;
        int literals = 0;
        bool ok = true;
        for (size_t i = 0; ok && i < parts.size(); ++i) {
            const std::string& seg = route.segments[i];
            if (is_param(seg)) {
                // Decoding follows the split, so an encoded slash, %2F, stays inside one parameter
                // value. A failed decode or an empty value rules the route out.
                auto value = percent_decode(parts[i]);
                ok = value && !value->empty();
                if (ok) params.emplace(seg.substr(1, seg.size() - 2), std::move(*value));
            } else {
                ok = seg == parts[i];
                ++literals;
            }
        }
        if (!ok) continue;
        if (route.method != method) {
            // The scan goes on, as another route may fit the method too; path_known can thus be
            // true beside a found route.
            best.path_known = true;
            continue;
        }
        // For /users/me the pattern /users/me scores 2 and beats /users/{id} with 1; on equal
        // scores the route added first stays.
        if (literals > best_literals) {
            best_literals = literals;
            best.route = &route;
            best.params = std::move(params);
        }
    }
    return best;
}

}  // namespace velmo::http
