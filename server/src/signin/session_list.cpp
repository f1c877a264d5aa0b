/*
 * Registers a route that reads the caller's unrevoked sessions with one query and turns each row
 * into a JSON object, most recently used first.
 */
#include "signin/session_list.h"

#include <nlohmann/json.hpp>

#include "http/json.h"
#include "store/database.h"

namespace velmo::signin {

void add_session_list_routes(http::Router& router, Services& services) {
    // The handler keeps a reference to services, so services must outlive the router.
    router.add("GET", "/users/me/sessions", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        nlohmann::json sessions = nlohmann::json::array();
        // The inner join on active memberships hides sessions of a company the person was
        // deactivated in, even while revoked_at is still null. memberships is keyed by company and
        // user, so the join can't list a session twice.
        for (const auto& row : services.db.query(
                 "SELECT s.id, s.device, s.company_id, c.name, s.created_at, s.last_used_at FROM sessions s "
                 "JOIN companies c ON c.id = s.company_id JOIN memberships m ON m.company_id = s.company_id "
                 "AND m.user_id = s.user_id AND m.status = 'active' "
                 "WHERE s.user_id = ? AND s.revoked_at IS NULL ORDER BY s.last_used_at DESC",
                 {who.user_id})) {
            sessions.push_back({{"id", row.integer(0)},
                                {"device", row.text(1)},
                                {"current", row.integer(0) == who.session_id},
                                {"company", row.text(2)},
                                {"company_name", row.text(3)},
                                {"created_at", row.text(4)},
                                {"last_used_at", row.text(5)}});
        }
        return http::json_response({{"sessions", std::move(sessions)}});
    });
}

}  // namespace velmo::signin
