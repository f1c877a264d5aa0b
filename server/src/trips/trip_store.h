#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "store/database.h"

namespace velmo::trips {

// Tracking of a trip ends on its own this long after it started.
constexpr std::int64_t kTrackingLimitMillis = 4 * 60 * 60 * 1000;

// The way of one mechanic to one ticket's object. A ticket keeps one row: a new departure or another
// mechanic starts it again under the next route version.
struct Trip {
    std::string ticket_id;
    std::int64_t mechanic_id = 0;
    std::string mechanic_name;
    std::int64_t route_version = 1;
    std::int64_t started_ms = 0;

    bool timed_out(std::int64_t now_ms) const { return now_ms >= started_ms + kTrackingLimitMillis; }
};

struct Point {
    double lat = 0;
    double lng = 0;
    std::optional<double> heading;
    std::int64_t at_ms = 0;
    std::int64_t route_version = 1;
};

// Trips and their positions of one company. Writes run inside the caller's transaction.
class TripStore {
  public:
    TripStore(store::Database& db, std::string company_id) : db_(db), company_id_(std::move(company_id)) {}

    std::optional<Trip> find(const std::string& ticket_id);
    // Starts the ticket's trip for this mechanic: the first one, or again under the next version.
    Trip start(const std::string& ticket_id, std::int64_t mechanic_id, const std::string& mechanic_name,
               std::int64_t now_ms);
    void add(const std::string& ticket_id, const Point& point, std::int64_t received_ms);
    // The position taken last on the trip's current route version.
    std::optional<Point> last(const Trip& trip);

  private:
    store::Database& db_;
    std::string company_id_;
};

}  // namespace velmo::trips
