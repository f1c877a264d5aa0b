#pragma once

#include <cstdint>
#include <string>

#include "store/database.h"

namespace velmo::signin {

// Counters of repeated attempts per key ("login:…", "code:…"): after `limit` events within a window the key
// is blocked for a while. Keys of unknown accounts count the same, so answers do not reveal accounts.
class Throttle {
  public:
    explicit Throttle(store::Database& db) : db_(db) {}

    bool blocked(const std::string& key);
    // Counts one event; false when this event went over the limit (the key is now blocked).
    bool hit(const std::string& key, int limit, std::int64_t window_seconds, std::int64_t block_seconds);
    void clear(const std::string& key);

  private:
    store::Database& db_;
};

}  // namespace velmo::signin
