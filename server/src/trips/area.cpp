#include "trips/area.h"

#include <algorithm>
#include <cmath>

#include "common/clock.h"
#include "tickets/book.h"
#include "trips/road.h"
#include "trips/routes.h"
#include "trips/trip_store.h"

namespace velmo::trips {

namespace {

std::vector<store::Migration> migrations() {
    return {
        // One trip per ticket, started again (next route version) by a new departure or another mechanic;
        // the positions stay with the version they were taken on.
        store::Migration{1500, R"sql(
CREATE TABLE trips (
  ticket_id TEXT PRIMARY KEY REFERENCES tickets(id),
  company_id TEXT NOT NULL REFERENCES companies(id),
  mechanic_id INTEGER NOT NULL,
  mechanic_name TEXT NOT NULL,
  route_version INTEGER NOT NULL,
  started_at TEXT NOT NULL
);

CREATE TABLE trip_points (
  id INTEGER PRIMARY KEY,
  company_id TEXT NOT NULL,
  ticket_id TEXT NOT NULL REFERENCES trips(ticket_id),
  route_version INTEGER NOT NULL,
  lat REAL NOT NULL,
  lng REAL NOT NULL,
  heading REAL,
  at TEXT NOT NULL,
  received_at TEXT NOT NULL
);
CREATE INDEX trip_points_by_trip ON trip_points(ticket_id, route_version, at);
)sql"},
    };
}

// mechanic1's ticket on the way: its trip from the departure until now, closing in on the object.
void seed_demo(const app::SeedContext& seed) {
    auto& db = seed.db;
    const std::string company = "demo";
    const auto row = db.query_one(
        "SELECT t.id FROM tickets t JOIN users u ON u.id = t.assigned_mechanic_id WHERE t.company_id = ? AND "
        "t.status = 'in_progress' AND t.field_stage = 'enRoute' AND u.email = ? ORDER BY t.created_at LIMIT "
        "1",
        {company, std::string("mechanic1@demo.velmo.test")});
    if (!row) return;
    tickets::Book book(db, company);
    const auto ticket = book.find(row->text(0));
    const auto object = object_position(db, *ticket);
    if (!object || !ticket->assignee_id) return;
    const std::int64_t now = now_millis();
    const std::int64_t left_at =
        std::min(now, parse_iso_instant(ticket->en_route_at.value_or("")).value_or(now));
    TripStore trips(db, company);
    auto tx = db.transaction();
    const Trip trip =
        trips.start(ticket->id, *ticket->assignee_id, ticket->assignee_name.value_or(""), left_at);
    // From about 3 km south-west towards the object, five points spread over the way so far.
    constexpr int kPoints = 5;
    for (int step = 0; step < kPoints; ++step) {
        const double left = 0.02 - step * 0.004;
        const auto micro = [](double degrees) {
            return std::round(degrees * 1e6) / 1e6;
        };  // as a GPS reports
        const Point point{micro(object->lat - left), micro(object->lng - left * 1.6), 40.0,
                          left_at + (now - left_at) * step / (kPoints - 1), trip.route_version};
        trips.add(ticket->id, point, point.at_ms);
    }
    tx.commit();
}

}  // namespace

app::Area area(const app::AreaContext& /*context*/) {
    return {
        .name = "trips",
        .migrations = migrations(),
        .seed = seed_demo,
        .routes = add_routes,
        .test_routes = add_test_routes,
    };
}

}  // namespace velmo::trips
