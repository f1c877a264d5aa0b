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
    // Counts a wrong answer to a secret that must not be guessed (a second factor, an e-mailed code);
    // false once `limit` of them within `window_seconds` locked the key. Each lockout lasts twice as
    // long as the one before (from `block_seconds` up to a day) until clear() records a success.
    bool fail(const std::string& key, int limit, std::int64_t window_seconds, std::int64_t block_seconds);
    void clear(const std::string& key);

    static constexpr std::int64_t kLongestLockSeconds = std::int64_t{24} * 3600;

  private:
    store::Database& db_;
};

}  // namespace velmo::signin
