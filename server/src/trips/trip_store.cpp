/*
 * Keeps a company's trips and their positions in SQL. A start moves the ticket to its next route
 * version, each point is stored under the version it carries, and the last position is looked up
 * for the trip's version only. Points of an earlier departure therefore stay in the table but no
 * longer show.
 */
#include "trips/trip_store.h"

#include "common/clock.h"

namespace velmo::trips {

std::optional<Trip> TripStore::find(const std::string& ticket_id) {
    const auto row = db_.query_one(
        "SELECT mechanic_id, mechanic_name, route_version, started_at FROM trips WHERE company_id = ? AND "
        "ticket_id = ?",
        {company_id_, ticket_id});
    if (!row) return std::nullopt;
    // A start time that can't be parsed becomes 0, which timed_out then treats as long expired.
    return Trip{ticket_id, row->integer(0), row->text(1), row->integer(2),
                parse_iso_instant(row->text(3)).value_or(0)};
}

Trip TripStore::start(const std::string& ticket_id, std::int64_t mechanic_id,
                      const std::string& mechanic_name, std::int64_t now_ms) {
    const std::string now = iso_instant(now_ms);
    // A second start of the same ticket turns version 1 into 2 and replaces the mechanic and the
    // start time.
    db_.execute(
        "INSERT INTO trips (ticket_id, company_id, mechanic_id, mechanic_name, route_version, started_at) "
        "VALUES (?, ?, ?, ?, 1, ?) ON CONFLICT (ticket_id) DO UPDATE SET mechanic_id = excluded.mechanic_id, "
        "mechanic_name = excluded.mechanic_name, route_version = trips.route_version + 1, "
        "started_at = excluded.started_at",
        {ticket_id, company_id_, mechanic_id, mechanic_name, now});
    return *find(ticket_id);
}

void TripStore::add(const std::string& ticket_id, const Point& point, std::int64_t received_ms) {
    // A missing heading is stored as NULL, so last can tell it from a heading of 0.
    db_.execute(
        "INSERT INTO trip_points (company_id, ticket_id, route_version, lat, lng, heading, at, received_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        {company_id_, ticket_id, point.route_version, point.lat, point.lng,
         point.heading ? store::Value(*point.heading) : store::Value(nullptr), iso_instant(point.at_ms),
         iso_instant(received_ms)});
}

std::optional<Point> TripStore::last(const Trip& trip) {
    // Sorted by when the position was taken, not received, so an older point that arrives late
    // doesn't replace a newer one.
    const auto row = db_.query_one(
        "SELECT lat, lng, heading, at FROM trip_points WHERE company_id = ? AND ticket_id = ? AND "
        "route_version = ? "
        "ORDER BY at DESC, id DESC LIMIT 1",
        {company_id_, trip.ticket_id, trip.route_version});
    if (!row) return std::nullopt;
    Point point{row->real(0), row->real(1), std::nullopt, parse_iso_instant(row->text(3)).value_or(0),
                trip.route_version};
    if (!row->is_null(2)) point.heading = row->real(2);
    return point;
}

}  // namespace velmo::trips
