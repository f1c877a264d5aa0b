#pragma once

#include <cstddef>

#include "app/services.h"
#include "http/router.h"

namespace velmo::files {

// POST /upload (multipart `file`, `context`); GET and HEAD /files/{key} with Range support.
void add_file_routes(http::Router& router, Services& services, std::size_t upload_limit);

}  // namespace velmo::files
