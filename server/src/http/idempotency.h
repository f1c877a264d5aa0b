#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "http/message.h"
#include "http/router.h"
#include "store/database.h"

namespace velmo::http {

// Method, path and body reduced to one hash. Form uploads are hashed by their parts, not their bytes:
// a browser picks a new boundary for every send of the same form.
std::string request_fingerprint(const Request& request);

// The key a repeatable write carries: its Idempotency-Key header. For a create whose id the client
// chooses (the route names the body field, Route::client_id), that id instead, so a resend finds the
// first answer whatever header it carries, or none. Nothing when there is no key; 400 for a malformed
// one.
std::optional<std::string> repeat_key(const Request& request, std::string_view client_id_field = {});

// Repeatable writes: the first successful answer to a (company, user, key) is kept and replayed for
// repeats.
class Idempotency {
  public:
    explicit Idempotency(store::Database& db) : db_(db) {}

    // Runs `handler` for a new key; replays the stored answer for a repeat of the same request, and
    // refuses the same key with another request (422). Only successful (2xx) answers are kept: after a
    // refusal the same key may carry a corrected request. A repeat that arrives while the first still
    // runs waits for it (at most `wait_limit`, then 409) and replays its answer.
    Response run(const Caller& caller, const std::string& key, const Request& request,
                 const std::function<Response()>& handler);

    // Forgets keys older than kKeepSeconds (an offline client may resend days later).
    void prune();

    void set_wait_limit(std::chrono::milliseconds limit) { wait_limit_ = limit; }

    static constexpr std::int64_t kKeepSeconds = std::int64_t{7} * 24 * 3600;

  private:
    store::Database& db_;
    std::mutex mutex_;
    std::condition_variable finished_;
    std::set<std::string> running_;
    std::chrono::milliseconds wait_limit_{15'000};
};

}  // namespace velmo::http
