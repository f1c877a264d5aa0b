/*
 * Assembles the sign-in area from the server's options. One shared SigninConfig is filled here and
 * captured by both the seed and the routes callbacks, so the demo data is made with the same key
 * that the routes use.
 */
#include "signin/area.h"

#include <memory>

#include "common/crypto.h"
#include "signin/config.h"
#include "signin/routes.h"
#include "signin/seed.h"
#include "signin/session_list.h"

namespace velmo::signin {

app::Area area(const app::AreaContext& context) {
    auto config = std::make_shared<SigninConfig>();
    config->test_providers = context.options.test_providers;
    config->email_registration = context.options.registration;
    config->company_creation = context.options.registration;
    config->key = load_or_create_secret(context.data_dir / "signin-secret");
    return {
        .name = "signin",
        .migrations = migrations(),
        .seed =
            [config](const app::SeedContext& seed) {
                seed_demo(seed.db, seed.demo_password, config->key, seed.outbox);
            },
        .routes =
            [config, &link_origin = context.link_origin](http::Router& router, Services& services) {
                // The origin was captured by reference and is read just now, so the string must
                // still exist when routes are added.
                config->link_origin = link_origin;
                add_signin_routes(router, services, *config);
                add_session_list_routes(router, services);
            },
        .test_routes = [](http::Router& router,
                          Services& services) { add_signin_test_routes(router, services); },
    };
}

}  // namespace velmo::signin
