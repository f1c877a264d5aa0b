#pragma once

#include "platform/shell.h"

namespace velmo::platform {

// Process control: process|restart (granted to pages) and process|exit (served, never granted).
Facility processFacility();

}  // namespace velmo::platform
