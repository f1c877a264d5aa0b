/*
 * Lets a member read and give consent to the personal-data policy. Both routes answer with the
 * same view, built from the consent stored on the caller's membership.
 */
#include <nlohmann/json.hpp>

#include "accounts/directory.h"
#include "accounts/routes.h"
#include "http/json.h"

namespace velmo::accounts {

namespace {

nlohmann::json consent_view(Directory& directory, const http::Caller& who) {
    const bool accepted = directory.pdn_accepted(who.company_id, who.user_id);
    // "needs_pdn" and "bound" come from one lookup, so they are opposites. The extra braces make
    // "documents" an array holding one object.
    return {{"needs_pdn", !accepted},
            {"documents",
             {{{"doc_type", "pdn_policy"},
               {"title", "Политика обработки персональных данных"},
               {"url", "/legal/privacy/"},
               {"version", kPdnPolicyVersion},
               {"bound", accepted},
               {"pending_version", nullptr},
               {"pending_accepted", false},
               {"pending_effective_from", nullptr}}}}};
}

}  // namespace

void add_company_routes(http::Router& router, Services& services) {
    router.add("GET", "/company/consent", http::Access::Member, [&services](http::Call& call) {
        Directory directory(services.db);
        return http::json_response(consent_view(directory, call.who()));
    });

    router.add("POST", "/company/accept-pdn", http::Access::Member, [&services](http::Call& call) {
        Directory directory(services.db);
        directory.accept_pdn(call.who().company_id, call.who().user_id);
        // Read again after the write, so the reply reflects what is stored.
        return http::json_response(consent_view(directory, call.who()));
    });
}

}  // namespace velmo::accounts
