/*
 * Parks requests on a condition variable that three handlers share through one Gate, which lives
 * as long as any of them.
 */
#include "testing/hold_routes.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>

#include "http/json.h"

namespace velmo::testing {

namespace {

struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    std::int64_t holding = 0;
    // A counter and not a flag, so nothing needs resetting: a waiter that saw 4 leaves once it
    // reads 5, and later requests wait for 6.
    std::uint64_t releases = 0;
};

}  // namespace

void add_hold_routes(http::Router& router) {
    auto gate = std::make_shared<Gate>();
    router.add("POST", "/_test/hold", http::Access::TestControl, [gate](http::Call&) {
        std::unique_lock lock(gate->mutex);
        const auto seen = gate->releases;
        ++gate->holding;
        // Waiting gives up the mutex, so the other handlers can run. The predicate ignores
        // spurious wake-ups, and a timeout returns false.
        const bool released =
            gate->opened.wait_for(lock, std::chrono::seconds(30), [&] { return gate->releases != seen; });
        --gate->holding;
        return http::json_response({{"released", released}});
    });
    router.add("GET", "/_test/hold", http::Access::TestControl, [gate](http::Call&) {
        const std::lock_guard lock(gate->mutex);
        return http::json_response({{"holding", gate->holding}});
    });
    router.add("POST", "/_test/hold/release", http::Access::TestControl, [gate](http::Call&) {
        {
            const std::lock_guard lock(gate->mutex);
            ++gate->releases;
        }
        // Notified after unlocking, so woken threads need not queue behind this one.
        gate->opened.notify_all();
        return http::no_content();
    });
}

}  // namespace velmo::testing
