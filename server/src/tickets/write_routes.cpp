/*
 * Registers the routes that create, edit, delete, approve and reject tickets. Each handler builds
 * the viewer from the caller, opens a transaction, reads the current ticket inside it, applies its
 * checks and saves the new state through the book together with timeline events. Announcements and
 * notices follow the commit, so nobody hears of a change that was rolled back. A throw or an early
 * return before the commit leaves the stored ticket as it was.
 */
#include <nlohmann/json.hpp>

#include "common/clock.h"
#include "common/crypto.h"
#include "http/json.h"
#include "objects/fields.h"
#include "store/database.h"
#include "tickets/access.h"
#include "tickets/book.h"
#include "tickets/changes.h"
#include "tickets/input.h"
#include "tickets/notices.h"
#include "tickets/routes.h"

namespace velmo::tickets {

namespace {

using nlohmann::json;

constexpr std::int64_t kFutureToleranceMillis = 10 * 60 * 1000;  // clocks of devices run a little off

// Used for every taken id that is not the caller's own resend, with the same text whatever the
// reason.
http::ApiError id_taken() {
    return http::ApiError(409, "tickets/id_taken", "Заявка с таким номером уже существует. Создайте ее заново.",
                          {{"error", "ticket id is already taken"}});
}

// A new cabinet ticket from the creation body, checked whole before anything is written.
Ticket new_ticket(const json& body, const Viewer& viewer, Input& input) {
    Ticket t;
    // The client may choose the id itself, which is what lets a resend be recognised; it has to be
    // a UUID.
    if (const auto id = http::optional_string(body, "id")) {
        if (!is_uuid(*id)) throw objects::invalid("id", "id must be a UUID", "Некорректный идентификатор заявки.");
        t.id = *id;
    } else {
        t.id = new_uuid();
    }
    const auto object_id = objects::text_field(body, "objectId", 100);
    if (!object_id) throw objects::invalid("objectId", "object is required", "Объект обязателен. Лифт можно указать позже.");
    const auto object = input.object(*object_id);
    // Object and lift names are copied into the ticket beside their ids. The lift is looked up
    // together with the object's id, not by its own id alone.
    t.object_id = object.id;
    t.object_name = object.title;
    if (const auto lift_id = objects::text_field(body, "liftId", 100)) {
        const auto lift = input.lift(object.id, *lift_id);
        t.lift_id = lift.id;
        t.lift_name = lift.name;
        t.lift_number = lift.number;
        t.entrance = lift.entrance;
    }
    const auto description = plain_text(body, "description", 5000);
    if (!description || description->empty()) {
        throw objects::invalid("description", "description is required", "Выберите объект и опишите неисправность.");
    }
    t.description = *description;
    auto kind = objects::text_field(body, "ticketType", 40).value_or("");
    // The alias is replaced before the check, so "malfunction" is stored as "emergency".
    if (kind == "malfunction") kind = "emergency";
    if (!creatable_kind(kind)) throw objects::invalid("ticketType", "ticket type is required", "Выберите тип заявки");
    t.ticket_type = kind;
    // The permission is asked for only when a mechanic is actually named; creating an unassigned
    // ticket does not need it.
    if (const auto person = input.mechanic(body, "assignedMechanicId")) {
        if (!viewer.has("tickets.assign")) throw forbidden("assigning needs tickets.assign");
        t.assignee_id = person->id;
        t.assignee_name = person->name;
    }
    if (incident_kind(kind)) {
        // The result is doubly optional: the outer level tells whether the field was given, the
        // inner one whether it holds a value. If either is empty, the current time is used.
        const auto given = instant_field(body, "eventTime");
        t.event_time = given && *given ? **given : now_iso();
        // With the server at 12:00, an event at 12:10 is accepted and one at 12:11 is refused.
        // Kinds that are not incidents skip this block and store no event time.
        if (*parse_iso_instant(*t.event_time) > now_millis() + kFutureToleranceMillis) {
            throw objects::invalid("eventTime", "event time is in the future",
                                   "Дата и время события должны быть не позже текущего момента.");
        }
    }
    t.status = "new";
    t.source = "manual";
    t.creator_id = viewer.user_id;
    t.creator_name = viewer.name;
    return t;
}

// Missing and hidden tickets give the same error, so a caller cannot find out that a ticket
// exists. Call it inside the transaction when the result is the basis for a save.
Ticket visible_ticket(Book& book, const Viewer& viewer, const std::string& id) {
    auto ticket = book.find(id);
    if (!ticket || !viewer.sees(*ticket)) throw not_found();
    return std::move(*ticket);
}

void add_create_route(http::Router& router, Services& services) {
    auto& route = router.add("POST", "/tickets", http::Access::Member, [&services](http::Call& call) {
        const auto viewer = viewer_of(services, call.who());
        require(viewer, "tickets.create");
        const auto body = http::json_body(call.request);
        Input input(services, viewer.company_id);
        // Validation runs before the transaction opens, so a bad request never starts one.
        Ticket ticket = new_ticket(body, viewer, input);

        Book book(services.db, viewer.company_id);
        auto tx = services.db.transaction();
        if (book.id_taken(ticket.id)) {
            // A resend whose first answer was lost (and whose repeat key is forgotten) gets the ticket;
            // anyone else learns nothing about it.
            const auto existing = book.find(ticket.id);
            // The repeated answer has the same status as the first, but nothing is saved,
            // announced or notified again. A ticket since deleted or rejected does not count as a
            // resend and gives the conflict.
            if (existing && existing->creator_id == viewer.user_id && !existing->deleted && !existing->rejected) {
                return http::json_response(201, book.record(*existing));
            }
            throw id_taken();
        }
        // Taken inside the transaction that also saves the ticket, and only once the id is known
        // to be free.
        ticket.short_id = book.next_short_id();
        std::vector<Event> events{{"created", "Ticket created", "", viewer.user_id, viewer.name}};
        if (ticket.assignee_id) events.push_back({"mechanicAssigned", "Mechanic assigned", "", viewer.user_id, viewer.name});
        // The empty second argument stands for the previous state, which a new ticket does not
        // have.
        book.save(ticket, std::nullopt, events, now_iso());
        tx.commit();
        announce(services, viewer.company_id, {ticket.id});
        notice_new(services, viewer.company_id, ticket, viewer.user_id);
        return http::json_response(201, book.record(ticket));
    });
    // The client's id is the repeat key: a resend finds the first answer with or without the header.
    route.client_id = "id";
}

void add_change_routes(http::Router& router, Services& services) {
    router.add("PATCH", "/tickets/{id}", http::Access::Member, [&services](http::Call& call) {
        const auto viewer = viewer_of(services, call.who());
        const auto body = http::json_body(call.request);
        if (!body.is_object()) throw objects::invalid("body", "body must be an object", "Некорректные данные запроса.");
        std::optional<std::int64_t> expected;
        if (const auto it = body.find("expectedUpdatedAt"); it != body.end() && !it->is_null()) {
            // Text that does not parse and values that are not strings both end up empty and are
            // refused. A missing or null field simply turns the conflict check off.
            expected = it->is_string() ? parse_iso_instant(it->get_ref<const std::string&>()) : std::nullopt;
            if (!expected) {
                throw objects::invalid("expectedUpdatedAt", "field must be an ISO instant", "Некорректные данные запроса.");
            }
        }
        const std::string title = plain_text(body, "timelineEventTitle", 200).value_or("");
        Input input(services, viewer.company_id);
        Book book(services.db, viewer.company_id);

        auto tx = services.db.transaction();
        const Ticket before = visible_ticket(book, viewer, call.param("id"));
        // Compares instants rather than text, so two spellings of the same moment match. Being
        // inside the transaction, it looks at the very state the edit is built on.
        if (expected && parse_iso_instant(before.updated_at) != expected) {
            throw http::ApiError(409, "tickets/conflict", "Заявка изменилась. Обновите ее и повторите действие.",
                                 {{"error", "ticket was changed by someone else"}})
                .with_data({{"updatedAt", before.updated_at}});
        }
        Edit edit = read_edit(body, before, input);
        // An edit that changes nothing returns the current record without asking for permissions,
        // adding events or announcing anything.
        if (edit.changed.empty()) return http::json_response(book.record(before));
        authorize(viewer, before, edit);
        // One timestamp serves both the events and the save, so they agree.
        const std::string now = now_iso();
        const auto events = settle(viewer, before, edit, title, now);
        book.save(edit.after, before, events, now);
        tx.commit();
        announce(services, viewer.company_id, {before.id});
        notice_change(services, viewer.company_id, before, edit.after, viewer.user_id);
        return http::json_response(book.record(edit.after));
    });

    router.add("DELETE", "/tickets/{id}", http::Access::Member, [&services](http::Call& call) {
        const auto viewer = viewer_of(services, call.who());
        require(viewer, "tickets.delete");
        Book book(services.db, viewer.company_id);
        auto tx = services.db.transaction();
        const Ticket before = visible_ticket(book, viewer, call.param("id"));
        // Deletion is a save with a flag set, not a removal of the row. It also records who did it
        // and adds a timeline event.
        Ticket after = before;
        after.deleted = true;
        after.removed_by = viewer.user_id;
        book.save(after, before, {{"statusChanged", "Ticket deleted", "", viewer.user_id, viewer.name}}, now_iso());
        tx.commit();
        announce(services, viewer.company_id, {before.id});
        return http::no_content();
    });

    router.add("POST", "/tickets/{id}/quick-action", http::Access::Member, [&services](http::Call& call) {
        const auto viewer = viewer_of(services, call.who());
        const auto body = http::json_body(call.request);
        const auto action = objects::text_field(body, "action", 20).value_or("");
        if (action != "approve" && action != "reject") {
            throw objects::invalid("action", "action must be approve or reject", "Некорректное действие.");
        }
        Book book(services.db, viewer.company_id);
        auto tx = services.db.transaction();
        const Ticket before = visible_ticket(book, viewer, call.param("id"));
        // Checked after visibility, so a caller who cannot see the ticket gets "not found" rather
        // than a hint that it exists.
        require(viewer, action == "approve" ? "tickets.proposed.approve" : "tickets.proposed.reject");
        // An approved ticket has moved to "new", so a second decision on it stops here with a
        // conflict.
        if (before.status != "proposed") {
            throw http::ApiError(409, "tickets/not_proposed", "Заявка уже обработана.", {{"error", "ticket is not proposed"}});
        }
        Ticket after = before;
        std::string title;
        if (action == "approve") {
            // A proposal can lack an object, but a published ticket needs one, as creation demands
            // too. Rejecting has no such condition.
            if (!before.object_id) {
                throw http::ApiError(409, "tickets/object_required", "Укажите объект заявки.",
                                     {{"error", "object is required"}});
            }
            after.status = "new";
            title = "Ticket published";
        } else {
            // The status stays "proposed"; the rejected flag is what marks the outcome.
            after.rejected = true;
            after.removed_by = viewer.user_id;
            title = "Rejected";
        }
        book.save(after, before, {{"statusChanged", title, "", viewer.user_id, viewer.name}}, now_iso());
        tx.commit();
        announce(services, viewer.company_id, {before.id});
        // Both outcomes are announced, but only an approved ticket goes on to the notice that
        // newly created tickets get.
        if (action == "reject") return http::no_content();
        notice_new(services, viewer.company_id, after, viewer.user_id);
        return http::json_response(book.record(after));
    });
}

}  // namespace

void add_write_routes(http::Router& router, Services& services) {
    add_create_route(router, services);
    add_change_routes(router, services);
}

}  // namespace velmo::tickets
