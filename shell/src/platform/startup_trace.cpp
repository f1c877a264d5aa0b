/*
 * Writes timestamped cold-start steps to standard error, gated by an environment variable that is
 * read once and remembered for the process.
 */
#include "platform/startup_trace.h"

#include <glib.h>

#include <cstdio>
#include <cstdlib>

namespace velmo::platform {

bool startupTraced() {
    static const bool traced = [] {
        const char* value = std::getenv("VELMO_TRACE_STARTUP");
        // A variable that is set but empty counts as off.
        return value && *value;
    }();
    return traced;
}

void traceStartup(std::string_view step, std::string_view detail) {
    if (!startupTraced()) return;
    // The views need not be null-terminated, so each is printed with its length as the precision.
    std::fprintf(stderr, "velmo-startup %lld %.*s%s%.*s\n", static_cast<long long>(g_get_monotonic_time()),
                 static_cast<int>(step.size()), step.data(), detail.empty() ? "" : " ",
                 static_cast<int>(detail.size()), detail.data());
}

}  // namespace velmo::platform
