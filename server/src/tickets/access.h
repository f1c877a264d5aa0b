#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "app/services.h"
#include "http/errors.h"
#include "http/router.h"
#include "tickets/book.h"

namespace velmo::tickets {

// The caller with the ticket rights that decide what they see and may do.
struct Viewer {
    std::string company_id;
    std::int64_t user_id = 0;
    std::string name;
    std::set<std::string> rights;
    // Sees only tickets they created or are assigned to. Administrators and directors never are.
    bool narrowed = false;

    bool has(const std::string& right) const { return rights.contains(right); }
    bool may_list() const { return has("tickets.list") || has("tickets.list.own_only"); }
    bool own(const Ticket& t) const {
        return (t.creator_id && *t.creator_id == user_id) || (t.assignee_id && *t.assignee_id == user_id);
    }
    // In this person's ticket lists and syncs.
    bool sees_listed(const Ticket& t) const { return may_list() && t.listed() && (!narrowed || own(t)); }
    // Openable one by one: listed ones, and proposed ones for the review queue or their author.
    bool sees(const Ticket& t) const {
        if (t.deleted || t.rejected) return false;
        if (t.status == "proposed") return has("tickets.proposed.list") || (t.creator_id && *t.creator_id == user_id);
        return sees_listed(t);
    }
};

Viewer viewer_of(Services& services, const http::Caller& caller);

http::ApiError forbidden(const std::string& reason);
http::ApiError not_found();
void require(const Viewer& viewer, const char* right);

// "resource_changed" for tickets to the company's live connections.
void announce(Services& services, const std::string& company_id, const std::vector<std::string>& ids);

}  // namespace velmo::tickets
