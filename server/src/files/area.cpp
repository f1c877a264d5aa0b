/*
 * Puts together the files area: its migrations and one routes callback that registers plain and
 * resumable uploads with the same size limit in bytes.
 */
#include "files/area.h"

#include "files/routes.h"

namespace velmo::files {

app::Area area(const app::AreaContext& context) {
    // Megabytes to bytes: an option of 100 gives 104857600.
    const std::size_t upload_limit = context.options.upload_limit_mb * 1024 * 1024;
    const ResumableOptions resumable{context.data_dir / "uploads", upload_limit,
                                     context.options.resumable_uploads, context.options.upload_session_ttl};
    // The callback outlives this call, so it captures both values by copy.
    return {
        .name = "files",
        .migrations = migrations(),
        .seed = {},
        .routes =
            [upload_limit, resumable](http::Router& router, Services& services) {
                add_file_routes(router, services, upload_limit);
                add_resumable_routes(router, services, resumable);
            },
        .test_routes = {},
    };
}

}  // namespace velmo::files
