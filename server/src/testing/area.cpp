/*
 * Contributes an area that consists of test routes alone and takes nothing from the context.
 */
#include "testing/area.h"

#include "testing/control_routes.h"

namespace velmo::testing {

app::Area area(const app::AreaContext& /*context*/) {
    return {
        .name = "testing",
        .migrations = {},
        .seed = {},
        .routes = {},
        .test_routes = add_control_routes,
    };
}

}  // namespace velmo::testing
