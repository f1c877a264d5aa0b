#pragma once

#include "platform/shell.h"

namespace velmo::platform {

// The updater: updater|check, updater|download, updater|install, updater|download_and_install, on
// the updater's own thread, over libcurl, installing into the program's folder.
Facility updaterFacility();

}  // namespace velmo::platform
