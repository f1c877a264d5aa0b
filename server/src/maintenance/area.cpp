/*
 * Bundles the maintenance module for the application: calling area() registers the onboarding
 * checks immediately, while the seed and route functions are handed over uncalled.
 */
#include "maintenance/area.h"

#include "maintenance/migrations.h"
#include "maintenance/onboarding.h"
#include "maintenance/routes.h"
#include "maintenance/seed.h"

namespace velmo::maintenance {

app::Area area(const app::AreaContext& /*context*/) {
    add_onboarding_checks();
    return {
        .name = "maintenance",
        .migrations = migrations(),
        .seed = seed_demo,
        .routes = add_routes,
        .test_routes = add_test_routes,
    };
}

}  // namespace velmo::maintenance
