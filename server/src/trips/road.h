#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>

#include "store/database.h"
#include "tickets/book.h"
#include "trips/trip_store.h"

namespace velmo::trips {

struct Position {
    double lat = 0;
    double lng = 0;
};

// Great-circle distance in metres.
double distance_m(const Position& from, const Position& to);

// Where the ticket's object stands, when the register knows it.
std::optional<Position> object_position(store::Database& db, const tickets::Ticket& ticket);

// One position as clients read it, with the straight-line estimates against the object and the
// ticket's promised arrival as of `now_ms`.
nlohmann::json point_record(const Point& point, const tickets::Ticket& ticket,
                            const std::optional<Position>& object, std::int64_t now_ms);

// The trip data of a ticket (also for a ticket without a trip).
nlohmann::json road_record(const tickets::Ticket& ticket, const std::optional<Trip>& trip,
                           const std::optional<Point>& last, const std::optional<Position>& object,
                           std::int64_t now_ms);

}  // namespace velmo::trips
