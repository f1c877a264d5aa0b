/*
 * Registers one completer per kind of work and serves the POST route that hands a request to the
 * completer named by the body's "produces" field. Registration and requests share one process-wide
 * map, and both take the same mutex to touch it.
 */
#include "maintenance/completers.h"

#include <map>
#include <mutex>

#include "http/json.h"
#include "maintenance/errors.h"

namespace velmo::maintenance {

namespace {

std::mutex& registry_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, WorkCompleter>& registry() {
    static std::map<std::string, WorkCompleter> completers;
    return completers;
}

}  // namespace

void add_work_completer(const std::string& produces, WorkCompleter completer) {
    const std::lock_guard lock(registry_mutex());
    registry()[produces] = std::move(completer);
}

void add_completion_route(http::Router& router, Services& services) {
    router.add("POST", "/maintenance/schedule/complete", http::Access::Member, [&services](http::Call& call) {
        const auto body = http::json_body(call.request);
        const auto produces = http::optional_string(body, "produces").value_or("");
        WorkCompleter completer;
        {
            // The completer is copied out under the lock and run after it is released, so a slow
            // one does not hold up other requests or registrations.
            const std::lock_guard lock(registry_mutex());
            if (const auto it = registry().find(produces); it != registry().end()) completer = it->second;
        }
        if (!completer) throw invalid("produces", "must be maintenance or inspection");
        return completer(services, call, body);
    });
}

}  // namespace velmo::maintenance
