#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/message.h"

namespace velmo::http {

// Who makes an authenticated call: taken from a checked access token.
struct Caller {
    std::int64_t user_id = 0;
    std::string company_id;
    std::int64_t session_id = 0;
    // The service's support looking at the company: every write is refused.
    bool read_only = false;
};

struct Call {
    const Request& request;
    std::map<std::string, std::string> params;  // path parameters, decoded
    std::optional<Caller> caller;

    const Caller& who() const;  // the caller of a members-only route
    const std::string& param(const std::string& name) const;
    std::map<std::string, std::string> query() const;
};

using Handler = std::function<Response(Call&)>;
// Completes a held request; may be called from any thread, exactly once.
using Responder = std::function<void(Response)>;
// A request answered later (a long poll): the handler keeps what it needs of the call, hands the responder
// on as its last step, and throws ApiError to refuse at once.
using HeldHandler = std::function<void(Call&, Responder)>;

enum class Access {
    Public,       // the sign-in family: no token
    Member,       // a valid access token of an active membership in an active company
    MemberLink,   // the same, with the token also accepted in the `token` query parameter (links, images)
    TestControl,  // test-only routes, present only when the server runs with --test-control
};

struct Route {
    std::string method;
    std::vector<std::string> segments;  // "{name}" marks a parameter
    Access access = Access::Member;
    Handler handler;
    std::size_t max_body = 0;  // 0: the default limit for JSON bodies
    HeldHandler held;          // set instead of `handler` for routes answered later
    // When set, a multipart body is received to files here as it arrives (Request::form), not into memory.
    std::filesystem::path form_folder;
    // A create whose id the client chooses names that body field here: repeats with the same id
    // replay the first answer (see repeat_key).
    std::string client_id;
};

class Router {
  public:
    // `pattern` like "/users/{id}/roles", relative to the API base. Returns the route, to set what few
    // routes need (client_id); valid until the next add.
    Route& add(std::string method, std::string_view pattern, Access access, Handler handler,
               std::size_t max_body = 0, std::filesystem::path form_folder = {});
    void add_held(std::string method, std::string_view pattern, Access access, HeldHandler handler);

    struct Match {
        const Route* route = nullptr;
        std::map<std::string, std::string> params;
        bool path_known = false;  // some route has this path under another method
    };
    // The most specific route (most literal segments) of this method and path.
    Match match(std::string_view method, std::string_view path) const;

  private:
    std::vector<Route> routes_;
};

}  // namespace velmo::http
