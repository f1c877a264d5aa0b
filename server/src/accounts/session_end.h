#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "store/database.h"

namespace velmo::accounts {

// What other areas keep per sign-in session (push subscriptions) goes when the session ends. A hook gets
// the ids of the sessions just ended, after the end is committed.
using SessionEndHook = std::function<void(store::Database& db, const std::vector<std::int64_t>& sessions)>;

// Registers a hook under a name; the same name again replaces it.
void on_session_end(const std::string& name, SessionEndHook hook);

// Runs every hook; a failing hook is logged and does not stop the others.
void run_session_end_hooks(store::Database& db, const std::vector<std::int64_t>& sessions);

}  // namespace velmo::accounts
