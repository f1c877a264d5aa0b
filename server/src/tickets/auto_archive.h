#pragma once

#include <string>

#include "app/services.h"

namespace velmo::tickets {

// A completed ticket untouched for 24 hours moves to the archive on its own. The sweep runs lazily
// before the company's tickets are read, so the one clock (settable in tests) decides, and no timer
// has to run for companies nobody looks at.
void archive_due(Services& services, const std::string& company_id);

}  // namespace velmo::tickets
