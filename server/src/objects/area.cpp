/*
 * Describes the objects area to the application through its migrations, demo seed and routes, and
 * registers the onboarding checks as a side effect of building that description.
 */
#include "objects/area.h"

#include "objects/migrations.h"
#include "objects/onboarding.h"
#include "objects/routes.h"
#include "objects/seed.h"

namespace velmo::objects {

app::Area area(const app::AreaContext& /*context*/) {
    add_onboarding_checks();
    return {
        .name = "objects",
        .migrations = migrations(),
        .seed = [](const app::SeedContext& seed) { seed_demo(seed.db); },
        .routes = add_routes,
        .test_routes = {},
    };
}

}  // namespace velmo::objects
