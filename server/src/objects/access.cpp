/*
 * Gives the object routes a check that passes on the first right the caller holds, and a way to
 * send live change events.
 */
#include "objects/access.h"

#include "accounts/directory.h"
#include "http/errors.h"
#include "live/hub.h"

namespace velmo::objects {

void require_any(Services& services, const http::Caller& caller, std::initializer_list<const char*> rights) {
    accounts::Directory directory(services.db);
    // An empty list of rights refuses everyone.
    for (const char* right : rights) {
        if (directory.has_right(caller.company_id, caller.user_id, right)) return;
    }
    throw http::errors::forbidden();
}

void announce(Services& services, const std::string& company_id, const char* resource, nlohmann::json fields) {
    // Overwrites a "resource" already present in the fields; the caller's own JSON is a separate
    // copy.
    fields["resource"] = resource;
    services.hub.to_company(company_id, "resource_changed", fields);
}

}  // namespace velmo::objects
