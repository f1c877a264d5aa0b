/*
 * Ties the ticket migrations, demo seed and routes into one area, and registers the rule that a
 * lift with tickets cannot be deleted.
 */
#include "tickets/area.h"

#include "files/file_store.h"
#include "objects/references.h"
#include "tickets/migrations.h"
#include "tickets/routes.h"
#include "tickets/seed.h"

namespace velmo::tickets {

app::Area area(const app::AreaContext& context) {
    objects::add_lift_reference({"tickets", "lift_id", "По лифту есть заявки. Удаление недоступно."});
    return {
        .name = "tickets",
        .migrations = migrations(),
        .seed =
            [files_root = context.data_dir / "files"](const app::SeedContext& seed) {
                // The path was copied into the closure, so seeding does not depend on the context
                // still being alive.
                files::FileStore files(files_root, seed.db);
                seed_demo(seed.db, files);
            },
        .routes = add_routes,
        .test_routes = add_test_routes,
    };
}

}  // namespace velmo::tickets
