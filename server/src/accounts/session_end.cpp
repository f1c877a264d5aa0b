/*
 * Keeps a process-wide table of named hooks and runs them for sessions that have ended. One mutex
 * guards the table, for registering and for copying it.
 */
#include "accounts/session_end.h"

#include <map>
#include <mutex>

#include "common/log.h"

namespace velmo::accounts {

namespace {

std::mutex& registry_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, SessionEndHook>& registry() {
    static std::map<std::string, SessionEndHook> hooks;
    return hooks;
}

}  // namespace

void on_session_end(const std::string& name, SessionEndHook hook) {
    const std::lock_guard lock(registry_mutex());
    registry()[name] = std::move(hook);
}

void run_session_end_hooks(store::Database& db, const std::vector<std::int64_t>& sessions) {
    if (sessions.empty()) return;
    std::map<std::string, SessionEndHook> hooks;
    {
        const std::lock_guard lock(registry_mutex());
        // The hooks run from a copy, outside the lock: a hook that itself registers one would
        // otherwise deadlock on this mutex. They run in name order.
        hooks = registry();
    }
    for (const auto& [name, hook] : hooks) {
        try {
            hook(db, sessions);
        } catch (const std::exception& error) {
            log_line("session end hook " + name + ": " + error.what());
        }
    }
}

}  // namespace velmo::accounts
