/*
 * Turns a ticket, its trip and its last position into the JSON that clients read. Distances are
 * straight lines over the globe, and arrival estimates divide them by one fixed town speed. The
 * current time is passed in, so all values in a record refer to the same moment; only the object's
 * position is read from the database.
 */
#include "trips/road.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "common/clock.h"

namespace velmo::trips {

namespace {

using nlohmann::json;

constexpr double kEarthRadiusM = 6'371'000;
constexpr double kCitySpeedMps = 25'000.0 / 3600;  // a car in town, lights and all
constexpr double kApproachingM = 300;

double radians(double degrees) { return degrees * M_PI / 180; }

// Both fields must agree; the stage alone does not make a ticket count as under way.
bool on_the_way(const tickets::Ticket& t) { return t.status == "in_progress" && t.field_stage == "enRoute"; }

}  // namespace

// Haversine formula. Rounding can push the root slightly above 1, where asin would give NaN, hence
// the cap. A difference of 0.01 degrees in latitude alone comes to about 1112 m.
double distance_m(const Position& from, const Position& to) {
    const double dlat = radians(to.lat - from.lat);
    const double dlng = radians(to.lng - from.lng);
    const double a = std::sin(dlat / 2) * std::sin(dlat / 2) + std::cos(radians(from.lat)) *
                                                                   std::cos(radians(to.lat)) *
                                                                   std::sin(dlng / 2) * std::sin(dlng / 2);
    return 2 * kEarthRadiusM * std::asin(std::min(1.0, std::sqrt(a)));
}

std::optional<Position> object_position(store::Database& db, const tickets::Ticket& ticket) {
    if (!ticket.object_id) return std::nullopt;
    const auto row = db.query_one(
        "SELECT lat, lon FROM objects WHERE company_id = ? AND id = ? AND lat IS NOT NULL AND lon IS NOT "
        "NULL",
        {ticket.company_id, *ticket.object_id});
    if (!row) return std::nullopt;
    return Position{row->real(0), row->real(1)};
}

json point_record(const Point& point, const tickets::Ticket& ticket, const std::optional<Position>& object,
                  std::int64_t now_ms) {
    // The flags start as false, so they are present even without an object or a promised time.
    // Heading, distance, estimate and lateness appear only when known.
    json record{{"lat", point.lat},
                {"lng", point.lng},
                {"at", iso_instant(point.at_ms)},
                {"routeVersion", point.route_version},
                {"onRoute", false},
                {"approximate", false},
                {"etaRouted", false},
                {"approaching", false},
                {"overdue", false}};
    if (point.heading) record["heading"] = *point.heading;
    if (object) {
        const double metres = distance_m({point.lat, point.lng}, *object);
        record["distanceM"] = std::llround(metres);
        // For 1112 m at about 6.94 m/s the drive takes 160 s, or 2.67 minutes, rounded up to 3. At
        // the object itself it still says 1.
        record["etaMinutes"] =
            std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(metres / kCitySpeedMps / 60)));
        record["approaching"] = metres < kApproachingM;
    }
    if (ticket.en_route_eta_at) {
        if (const auto promised = parse_iso_instant(*ticket.en_route_eta_at);
            promised && now_ms > *promised) {
            record["overdue"] = true;
            // Whole seconds, cut off: 90,500 ms late gives 90, and less than a second late is
            // overdue with 0.
            record["lateSeconds"] = (now_ms - *promised) / 1000;
        }
    }
    return record;
}

json road_record(const tickets::Ticket& ticket, const std::optional<Trip>& trip,
                 const std::optional<Point>& last, const std::optional<Position>& object,
                 std::int64_t now_ms) {
    const bool timed_out = trip && trip->timed_out(now_ms);
    // A ticket left without a mechanic is not handed over; that takes a different assignee from
    // the one on the trip.
    json record{{"ticketId", ticket.id},
                {"live", trip && on_the_way(ticket) && !timed_out},
                {"point", last ? point_record(*last, ticket, object, now_ms) : json(nullptr)},
                {"handedOver", trip && ticket.assignee_id && *ticket.assignee_id != trip->mechanic_id},
                // Only a trip that is still under way has been stopped; one that ended simply ended.
                {"trackingStopped", timed_out && on_the_way(ticket) ? json("timeout") : json(nullptr)},
                {"startedAt", trip ? json(iso_instant(trip->started_ms)) : json(nullptr)}};
    if (object) {
        record["objectLat"] = object->lat;
        record["objectLng"] = object->lng;
    }
    // The id is written as text although it is stored as a number.
    if (trip) record["mechanic"] = {{"id", std::to_string(trip->mechanic_id)}, {"name", trip->mechanic_name}};
    return record;
}

}  // namespace velmo::trips
