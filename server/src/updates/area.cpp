/*
 * Describes the updates area to the application: its migrations and its routes, with neither seed
 * nor test routes.
 */
#include "updates/area.h"

#include "updates/routes.h"

namespace velmo::updates {

app::Area area(const app::AreaContext& /*context*/) {
    return {
        .name = "updates",
        .migrations = migrations(),
        .seed = {},
        .routes = [](http::Router& router,
                     Services& services) { add_update_routes(router, services, services.polls); },
        .test_routes = {},
    };
}

}  // namespace velmo::updates
