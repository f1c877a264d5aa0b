/*
 * Turns changes to a ticket into notifications for the people concerned. A new ticket is announced
 * to the company's active holders of the assign right and to its assignee, while a change is
 * judged by comparing the ticket before and after. Both entry points hand finished text to
 * notifications::notify and log a std::exception instead of passing it on to the caller.
 */
#include "tickets/notices.h"

#include <algorithm>

#include "common/log.h"
#include "notifications/notify.h"
#include "store/database.h"

namespace velmo::tickets {

namespace {

// DISTINCT matters because a member with two roles that both carry the right would otherwise be
// listed twice.
std::vector<std::int64_t> assigners(store::Database& db, const std::string& company_id) {
    std::vector<std::int64_t> out;
    for (const auto& row :
         db.query("SELECT DISTINCT m.user_id FROM memberships m "
                  "JOIN membership_roles mr ON mr.company_id = m.company_id AND mr.user_id = m.user_id "
                  "JOIN role_rights rr ON rr.company_id = mr.company_id AND rr.role_slug = mr.role_slug "
                  "WHERE m.company_id = ? AND m.status = 'active' AND rr.right_key = 'tickets.assign'",
                  {company_id})) {
        out.push_back(row.integer(0));
    }
    return out;
}

std::vector<std::int64_t> without(std::vector<std::int64_t> people, std::int64_t actor) {
    people.erase(std::remove(people.begin(), people.end(), actor), people.end());
    return people;
}

std::string summary(const Ticket& t) {
    const std::string object = t.object_name.value_or("");
    return object.empty() ? t.description : object + ": " + t.description;
}

// Gives null for a status outside this list, such as "proposed", and notice_change then sends no
// status notice.
const char* status_word(const std::string& status) {
    if (status == "in_progress") return "в работе";
    if (status == "waiting") return "ожидание";
    if (status == "completed") return "выполнена";
    if (status == "archived") return "в архиве";
    if (status == "new") return "новая";
    return nullptr;
}

}  // namespace

void notice_new(Services& services, const std::string& company_id, const Ticket& ticket,
                std::int64_t actor) try {
    namespace n = notifications;
    // The assignee is not taken out of this list, so an assignee who also holds the right is named
    // in both calls.
    n::notify(services, company_id, without(assigners(services.db, company_id), actor), n::kTicketNew,
              "Новая заявка №" + ticket.short_id, summary(ticket));
    if (ticket.assignee_id && *ticket.assignee_id != actor) {
        n::notify(services, company_id, {*ticket.assignee_id}, n::kTicketStatus,
                  "Вам назначена заявка №" + ticket.short_id, summary(ticket));
    }
} catch (const std::exception& error) {
    // The ticket is saved already; a lost notice must not turn that into a failure.
    log_line(std::string("ticket notice: ") + error.what());
}

void notice_change(Services& services, const std::string& company_id, const Ticket& before,
                   const Ticket& after, std::int64_t actor) try {
    namespace n = notifications;
    std::vector<std::int64_t> assigned;
    // Clearing the assignee leaves after.assignee_id empty, so that change produces no assignment
    // notice.
    if (after.assignee_id && after.assignee_id != before.assignee_id && *after.assignee_id != actor) {
        assigned.push_back(*after.assignee_id);
        n::notify(services, company_id, assigned, n::kTicketStatus, "Вам назначена заявка №" + after.short_id,
                  summary(after));
    }
    const char* word = status_word(after.status);
    // The null test has to come before word is joined to the title below.
    if (after.status == before.status || !word) return;
    std::vector<std::int64_t> people;
    for (const auto& person : {after.creator_id, after.assignee_id}) {
        // Someone just assigned was already addressed above, so an edit that sets both assignee
        // and status does not name them a second time.
        if (person && *person != actor &&
            std::find(assigned.begin(), assigned.end(), *person) == assigned.end()) {
            people.push_back(*person);
        }
    }
    n::notify(services, company_id, people, n::kTicketStatus, "Заявка №" + after.short_id + ": " + word,
              after.object_name.value_or(""));
} catch (const std::exception& error) {
    log_line(std::string("ticket notice: ") + error.what());
}

}  // namespace velmo::tickets
