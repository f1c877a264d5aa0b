/*
 * Serves the trip of a ticket and takes in the positions its mechanic sends. The member route and
 * the test route share one path: the body is checked, then a transaction reads the ticket, starts
 * or continues the trip, stores the point and, on the first position, moves the ticket on its way.
 * After the commit the point is sent to the members who may see the ticket. The routes differ only
 * in how they find the company and in whom they admit.
 */
#include "trips/routes.h"

#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>

#include "common/clock.h"
#include "http/errors.h"
#include "http/json.h"
#include "live/hub.h"
#include "objects/fields.h"
#include "tickets/access.h"
#include "tickets/book.h"
#include "trips/road.h"
#include "trips/trip_store.h"

namespace velmo::trips {

namespace {

using nlohmann::json;

constexpr std::int64_t kFutureToleranceMillis = 10 * 60 * 1000;  // device clocks run a little off

// The bounds themselves are valid, and a missing field is refused like a wrong one. NaN would pass
// both range comparisons, so finiteness has its own test.
double number_in(const json& body, const char* field, double min, double max) {
    const auto it = body.find(field);
    if (it == body.end() || !it->is_number() || !std::isfinite(it->get<double>()) ||
        it->get<double>() < min || it->get<double>() > max) {
        throw objects::invalid(field, "number out of range", "Некорректные координаты.");
    }
    return it->get<double>();
}

// Leaves the route version unset, since the trip is not known yet; the caller must fill it in
// before storing the point.
Point read_point(const json& body, std::int64_t now_ms) {
    if (!body.is_object())
        throw objects::invalid("body", "body must be an object", "Некорректные данные запроса.");
    Point point;
    point.lat = number_in(body, "lat", -90, 90);
    point.lng = number_in(body, "lng", -180, 180);
    if (body.contains("heading") && !body["heading"].is_null())
        point.heading = number_in(body, "heading", 0, 360);
    // Without a time of its own the point gets the server's. A given time may be up to 10 minutes
    // ahead and has no lower limit, so positions collected offline can be sent later.
    point.at_ms = now_ms;
    if (const auto it = body.find("at"); it != body.end() && !it->is_null()) {
        const auto at = it->is_string() ? parse_iso_instant(it->get_ref<const std::string&>()) : std::nullopt;
        if (!at || *at > now_ms + kFutureToleranceMillis) {
            throw objects::invalid("at", "at must be an ISO instant not in the future",
                                   "Некорректное время точки.");
        }
        point.at_ms = *at;
    }
    return point;
}

http::ApiError not_en_route() {
    return http::ApiError(409, "trips/not_en_route", "Заявка не в пути.",
                          {{"error", "ticket is not on the way"}});
}

http::ApiError tracking_stopped() {
    // The 4 hours are written into the text, not taken from the limit that timed_out applies, so
    // the two must be kept in step.
    return http::ApiError(409, "trips/tracking_stopped", "Отслеживание остановлено через 4 ч.",
                          {{"error", "tracking stopped by timeout"}});
}

// The frame goes only to members who may open the ticket: a position tells where a person is.
void publish(Services& services, const tickets::Ticket& ticket, json payload) {
    // The payload is this function's own copy, so the record returned to the sender does not gain
    // this key.
    payload["ticketId"] = ticket.id;
    for (const auto& row :
         services.db.query("SELECT user_id FROM memberships WHERE company_id = ? AND status = 'active'",
                           {ticket.company_id})) {
        const http::Caller member{row.integer(0), ticket.company_id, 0, false};
        // Rights are worked out afresh for each active member on every published point, so the
        // cost grows with the size of the company.
        if (tickets::viewer_of(services, member).sees(ticket)) {
            services.hub.to_user(ticket.company_id, member.user_id, "trip_point", payload);
        }
    }
}

// Stores a position of the ticket's assigned mechanic; `admit` refuses callers who may not send it.
json add_point(Services& services, const std::string& company_id, const std::string& ticket_id,
               const json& body, const std::function<void(const tickets::Ticket&)>& admit) {
    const std::int64_t now_ms = now_millis();
    Point point = read_point(body, now_ms);
    tickets::Book book(services.db, company_id);
    TripStore trips(services.db, company_id);

    auto tx = services.db.transaction();
    const auto before = book.find(ticket_id);
    if (!before || !before->listed()) throw tickets::not_found();
    // Runs on the ticket as read in this transaction and before the stage checks, so a refused
    // caller does not learn how far the ticket has got.
    admit(*before);
    const bool departing = before->field_stage == "accepted";
    // Positions are taken for an assigned ticket in progress whose stage is "accepted", which
    // makes this one the departure, or "enRoute".
    if (!before->assignee_id || before->status != "in_progress" ||
        !(departing || before->field_stage == "enRoute")) {
        throw not_en_route();
    }
    const std::int64_t mechanic = *before->assignee_id;
    const std::string name = before->assignee_name.value_or("");
    auto trip = trips.find(ticket_id);
    // A departure or a change of mechanic starts the trip again, even where an old one had timed
    // out. The timeout therefore stops only the same mechanic continuing the same trip.
    if (!trip || departing || trip->mechanic_id != mechanic) {
        trip = trips.start(ticket_id, mechanic, name, now_ms);
    } else if (trip->timed_out(now_ms)) {
        throw tracking_stopped();
    }
    // Must be read before the new point is added, or it could be that very point. If the last
    // position is from 12:05, one from 12:03 is stored and returned but not published.
    const auto last = trips.last(*trip);
    point.route_version = trip->route_version;
    trips.add(ticket_id, point, now_ms);

    tickets::Ticket after = *before;
    if (departing) {
        // The first position is the departure: the ticket is on the way from now on.
        after.field_stage = "enRoute";
        after.en_route_at = iso_instant(now_ms);
        // The event is credited to the assigned mechanic, also when the position came through the
        // test route.
        book.save(after, before, {{"statusChanged", "В пути", "", mechanic, name}}, iso_instant(now_ms));
    }
    tx.commit();

    // Later positions leave the ticket itself unchanged, so only the departure is announced.
    if (departing) tickets::announce(services, company_id, {ticket_id});
    json record = point_record(point, after, object_position(services.db, after), now_ms);
    // A late point of an older moment changes nothing that is shown.
    if (!last || point.at_ms >= last->at_ms) publish(services, after, record);
    return record;
}

}  // namespace

void add_routes(http::Router& router, Services& services) {
    router.add("GET", "/trips/ticket/{id}", http::Access::Member, [&services](http::Call& call) {
        const auto viewer = tickets::viewer_of(services, call.who());
        tickets::Book book(services.db, viewer.company_id);
        const auto ticket = book.find(call.param("id"));
        if (!ticket || !viewer.sees(*ticket)) throw tickets::not_found();
        TripStore trips(services.db, viewer.company_id);
        // A ticket without a trip is a normal case: the answer then has null for the point and the
        // start.
        const auto trip = trips.find(ticket->id);
        const auto last = trip ? trips.last(*trip) : std::nullopt;
        return http::json_response(
            road_record(*ticket, trip, last, object_position(services.db, *ticket), now_millis()));
    });

    router.add("POST", "/trips/ticket/{id}/points", http::Access::Member, [&services](http::Call& call) {
        const auto viewer = tickets::viewer_of(services, call.who());
        const auto body = http::json_body(call.request);
        return http::json_response(
            201,
            add_point(services, viewer.company_id, call.param("id"), body, [&](const tickets::Ticket& t) {
                if (!viewer.sees(t)) throw tickets::not_found();
                // An empty assignee never equals a user id, so an unassigned ticket is refused
                // here too.
                if (t.assignee_id != viewer.user_id)
                    throw tickets::forbidden("only the assigned mechanic posts positions");
            }));
    });
}

void add_test_routes(http::Router& router, Services& services) {
    router.add("POST", "/_test/trips/point", http::Access::TestControl, [&services](http::Call& call) {
        const auto body = http::json_body(call.request);
        const auto ticket_id = http::required_string(body, "ticketId", "ticketId is required");
        // There is no caller to take the company from, so it comes from the ticket.
        const auto company =
            services.db.query_one("SELECT company_id FROM tickets WHERE id = ?", {ticket_id});
        if (!company) throw tickets::not_found();
        // Admits everyone, but the ticket's stage, the timeout and the checks on the body still
        // apply.
        return http::json_response(
            201, add_point(services, company->text(0), ticket_id, body, [](const auto&) {}));
    });
}

}  // namespace velmo::trips
