#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "app/services.h"
#include "http/router.h"

namespace velmo::files {

// POST /upload (multipart `file`, `context`); GET and HEAD /files/{key} with Range support.
void add_file_routes(http::Router& router, Services& services, std::size_t upload_limit);

struct ResumableOptions {
    std::filesystem::path root;  // where parts wait for their completion
    std::size_t upload_limit = 0;
    bool enabled = true;  // off: every call answers 501 and clients upload plainly
    std::int64_t session_ttl =
        std::int64_t{24} * 3600;  // an unfinished session expires this long after its last part
};

// Uploads in parts under /upload/resumable/: init (instant for content already stored), session state,
// part PUT, complete (with the missing parts), delete.
void add_resumable_routes(http::Router& router, Services& services, const ResumableOptions& options);

}  // namespace velmo::files
