#pragma once

#include <functional>
#include <mutex>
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

// Repeatable writes: the first answer to a (company, user, key) is kept and replayed for repeats.
class Idempotency {
  public:
    explicit Idempotency(store::Database& db) : db_(db) {}

    // Runs `handler` for a new key; replays the stored answer for a repeat of the same request; refuses
    // the same key with another request (422) or while the first is still running (409). Answers with a
    // 5xx status are not kept, so the repeat may succeed.
    Response run(const Caller& caller, std::string_view key, const Request& request,
                 const std::function<Response()>& handler);

    // Forgets keys older than a day.
    void prune();

  private:
    store::Database& db_;
    std::mutex mutex_;
    std::set<std::string> running_;
};

}  // namespace velmo::http
