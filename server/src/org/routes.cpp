/*
 * Exposes the profile, the legal consents and the set-up progress over HTTP. Handlers take the
 * company and user from the authenticated caller, not from the body, and pass them to the profile,
 * legal and onboarding functions. Changes that concern the whole company need the "org.manage"
 * right, and are announced to its members through the hub after they are saved. The test routes
 * publish editions, so that a pending or newly effective one can be set up.
 */
#include "org/routes.h"

#include "accounts/directory.h"
#include "common/clock.h"
#include "http/errors.h"
#include "http/json.h"
#include "live/hub.h"
#include "org/legal.h"
#include "org/onboarding.h"
#include "org/profile.h"

namespace velmo::org {

namespace {

using nlohmann::json;

// The right is looked up on each call and within the caller's own company, so a change of rights
// applies from the next request.
bool holds(Services& services, const http::Caller& who, const char* right) {
    return accounts::Directory(services.db).has_right(who.company_id, who.user_id, right);
}

// Carries the name of the resource, not its new content; a client has to request that itself.
void announce(Services& services, const std::string& company_id, const char* resource) {
    services.hub.to_company(company_id, "resource_changed", {{"resource", resource}});
}

// "docType" as the cabinet sends it; "doc_type" as the consent list names it.
std::string doc_type_of(const json& body) {
    if (body.contains("docType")) return http::required_string(body, "docType", "Укажите документ.");
    return http::required_string(body, "doc_type", "Укажите документ.");
}

}  // namespace

// The handlers keep a reference to `services`, which therefore has to outlive the router.
void add_routes(http::Router& router, Services& services) {
    router.add("GET", "/org-profile", http::Access::Member, [&services](http::Call& call) {
        return http::json_response(profile_view(services.db, call.who().company_id));
    });

    router.add("PATCH", "/org-profile", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        if (!holds(services, who, "org.manage")) throw http::errors::forbidden();
        const auto body = http::json_body(call.request);
        // Throws when validation fails, so the announcement below is sent only for a saved
        // profile.
        auto saved = patch_profile(services.db, who.company_id, body);
        announce(services, who.company_id, "org_profile");
        return http::json_response(saved);
    });

    router.add("GET", "/company/consent", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        return http::json_response(consent_view(services.db, who.company_id, who.user_id));
    });

    router.add("POST", "/company/accept-pdn", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        // Takes no version: it records the edition in force at this moment. It needs no right,
        // because a member consents for themselves alone.
        accept_current_pdn(services.db, who.company_id, who.user_id);
        return http::json_response(consent_view(services.db, who.company_id, who.user_id));
    });

    // Accepts exactly the edition the person was shown; a newer one published meanwhile is not.
    router.add("POST", "/company/accept-offer", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        const auto body = http::json_body(call.request);
        const auto doc_type = doc_type_of(body);
        const auto version = http::required_string(body, "version", "Укажите редакцию документа.");
        const auto scope = document_scope(services.db, doc_type);
        if (!scope) throw http::errors::not_found("org/document_not_found", "Документ не найден.");
        // Accepting for the company binds everyone in it, hence the right; a document of scope
        // "person" can be accepted by any member.
        if (*scope == "company" && !holds(services, who, "org.manage")) throw http::errors::forbidden();
        const auto result = accept_edition(services.db, who.company_id, who.user_id, doc_type, version);
        // The client's page is out of date here, so it gets a conflict. AlreadyAccepted passes on
        // to the normal reply, which makes a repeated request harmless.
        if (result == AcceptResult::NotPending) {
            throw http::ApiError(409, "org/edition_not_pending",
                                 "Эта редакция документа больше не ожидает принятия. Обновите страницу.",
                                 {{"error", "edition is no longer pending"}});
        }
        // A person's acceptance changes their own membership only, and a repeat changes nothing,
        // so neither is announced.
        if (result == AcceptResult::Accepted && *scope == "company")
            announce(services, who.company_id, "consent");
        return http::json_response(consent_view(services.db, who.company_id, who.user_id));
    });

    router.add("GET", "/company/onboarding", http::Access::Member, [&services](http::Call& call) {
        return http::json_response(onboarding_view(services.db, call.who().company_id));
    });
}

void add_test_routes(http::Router& router, Services& services) {
    // {docType, version, effectiveFrom?: ISO instant (null or absent: in force now), url?}
    router.add("POST", "/_test/legal/editions", http::Access::TestControl, [&services](http::Call& call) {
        const auto body = http::json_body(call.request);
        const auto doc_type = doc_type_of(body);
        const auto version = http::required_string(body, "version", "Укажите редакцию документа.");
        // Tested before publishing, because an edition's doc_type refers to legal_documents; an
        // unknown type gets a 404 instead of a failed insert.
        if (!document_scope(services.db, doc_type))
            throw http::errors::not_found("org/document_not_found", "Документ не найден.");
        std::optional<std::string> effective;
        if (const auto text = http::optional_string(body, "effectiveFrom")) {
            const auto millis = parse_iso_instant(*text);
            if (!millis) throw http::errors::invalid_field("effectiveFrom", "an ISO instant");
            // Parsed and written out again so that the stored instant has the common form:
            // editions_of compares instants as text, and a differently written one would sort
            // wrongly.
            effective = iso_instant(*millis);
        }
        publish_edition(services.db, doc_type, version, effective, http::optional_string(body, "url"));
        return http::no_content();
    });
}

}  // namespace velmo::org
