#include "team/area.h"

#include <memory>

#include "team/routes.h"
#include "team/seed.h"

namespace velmo::team {

app::Area area(const app::AreaContext& context) {
    // Seeds run before the server listens, so the seeded invitation points at the configured origin, or at
    // the address the server is asked to listen on.
    const auto& o = context.options;
    const std::string seed_origin =
        !o.link_origin.empty() ? o.link_origin : "http://" + o.host + ":" + std::to_string(o.port);
    return {
        .name = "team",
        .migrations = migrations(),
        .seed = [seed_origin](const app::SeedContext& seed) { seed_demo(seed, seed_origin); },
        .routes = [&link_origin = context.link_origin](
                      http::Router& router,
                      Services& services) { add_routes(router, services, link_origin); },
        .test_routes = {},
    };
}

}  // namespace velmo::team
