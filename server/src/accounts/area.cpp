/*
 * Bundles the accounts migrations, the demo seeder and a callback that adds the auth, profile and
 * team routes into one value handed to the application.
 */
#include "accounts/area.h"

#include "accounts/routes.h"

namespace velmo::accounts {

app::Area area(const app::AreaContext& /*context*/) {
    return {
        .name = "accounts",
        .migrations = migrations(),
        .seed = seed_demo,
        .routes =
            [](http::Router& router, Services& services) {
                add_auth_routes(router, services);
                add_me_routes(router, services);
                add_team_routes(router, services);
            },
        .test_routes = {},
    };
}

}  // namespace velmo::accounts
