/*
 * Describes an area that brings only test routes; having no seed, it is passed over by
 * run_seed_steps without a record.
 */
#include "cabinet/area.h"

#include "cabinet/support_access.h"

namespace velmo::cabinet {

app::Area area(const app::AreaContext& /*context*/) {
    return {
        .name = "cabinet",
        .migrations = {},
        .seed = {},
        .routes = {},
        .test_routes = add_support_access_test_routes,
    };
}

}  // namespace velmo::cabinet
