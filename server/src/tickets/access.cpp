/*
 * Turns a caller into a Viewer, whose rights and narrowing decide which tickets they reach, and
 * supplies the shared refusals and the change notice. The Viewer is a snapshot: later role changes
 * need a new one.
 */
#include "tickets/access.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "accounts/directory.h"
#include "live/hub.h"

namespace velmo::tickets {

Viewer viewer_of(Services& services, const http::Caller& caller) {
    accounts::Directory directory(services.db);
    Viewer viewer;
    viewer.company_id = caller.company_id;
    viewer.user_id = caller.user_id;
    // A user that is not found leaves the name empty and raises no error.
    if (const auto user = directory.user_by_id(caller.user_id)) viewer.name = user->name;
    for (auto& right : directory.capabilities(caller.company_id, caller.user_id).perms) {
        // Rights of other areas are dropped, so has() and require() only work for names starting
        // with "tickets.".
        if (right.starts_with("tickets.")) viewer.rights.insert(std::move(right));
    }
    const auto roles = directory.role_slugs(caller.company_id, caller.user_id);
    const bool head = std::any_of(roles.begin(), roles.end(),
                                  [](const std::string& role) { return role == "admin" || role == "director"; });
    // Own_only wins over tickets.list when both are held. Holding neither also narrows, though
    // may_list() then hides the lists anyway.
    viewer.narrowed = !head && (viewer.has("tickets.list.own_only") || !viewer.has("tickets.list"));
    return viewer;
}

http::ApiError forbidden(const std::string& reason) {
    return http::ApiError(403, "tickets/forbidden", "Недостаточно прав для этого действия с заявкой.",
                          {{"error", "not allowed: " + reason}});
}

http::ApiError not_found() {
    return http::ApiError(404, "tickets/not_found", "Заявка не найдена.", {{"error", "ticket not found"}});
}

void require(const Viewer& viewer, const char* right) {
    if (!viewer.has(right)) throw forbidden(std::string("missing right ") + right);
}

void announce(Services& services, const std::string& company_id, const std::vector<std::string>& ids) {
    nlohmann::json payload{{"resource", "tickets"}};
    // One id goes out as "id", any other number as the array "ids".
    if (ids.size() == 1) {
        payload["id"] = ids.front();
    } else {
        payload["ids"] = ids;
    }
    services.hub.to_company(company_id, "resource_changed", payload);
}

}  // namespace velmo::tickets
