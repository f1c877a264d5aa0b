#pragma once

#include <string_view>

namespace velmo::platform {

// With VELMO_TRACE_STARTUP set, writes "velmo-startup <monotonic microseconds> <step> [detail]" to
// standard error: the steps of a cold start, to see where its time goes. Off, it costs one check.
void traceStartup(std::string_view step, std::string_view detail = {});
bool startupTraced();

}  // namespace velmo::platform
