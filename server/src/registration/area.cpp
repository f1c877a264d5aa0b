/*
 * Assembles the registration area: its migrations, demo data and routes. One shared config carries
 * the option switches, the sign-in key and the link origin to both groups of routes.
 */
#include "registration/area.h"

#include <memory>

#include "common/crypto.h"
#include "registration/routes.h"
#include "registration/seed.h"
#include "signin/config.h"

namespace velmo::registration {

app::Area area(const app::AreaContext& context) {
    // The handlers keep plain references to this object, so the routes function that owns the
    // shared pointer must outlive them.
    auto config = std::make_shared<signin::SigninConfig>();
    config->email_registration = context.options.registration;
    config->company_creation = context.options.registration;
    // The sign-in area's key: the codes it e-mails are checked here too.
    config->key = load_or_create_secret(context.data_dir / "signin-secret");
    return {
        .name = "registration",
        .migrations = migrations(),
        .seed = seed_demo,
        .routes =
            [config, &link_origin = context.link_origin](http::Router& router, Services& services) {
                // Read when the routes are added, not when the area is built, so the context must
                // still exist then.
                config->link_origin = link_origin;
                add_routes(router, services, *config);
                add_join_routes(router, services, *config);
            },
        .test_routes = {},
    };
}

}  // namespace velmo::registration
