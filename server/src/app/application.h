#pragma once

#include "app/options.h"

namespace velmo {

// Opens the data folder, brings the schema up to date, seeds when asked, and serves until stopped.
// Returns the process exit status.
int run_server(const Options& options);

}  // namespace velmo
