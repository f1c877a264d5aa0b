/*
 * Describes the notification feature to the application as one app::Area value holding its
 * migrations, demo seed, routes and test routes. Calling area also registers a hook that deletes
 * push subscriptions when their sessions end. One WebPush sender is built here and shared by the
 * push routes and, through set_web_push, by code such as push_chat_message.
 */
#include "notifications/area.h"

#include <memory>

#include "accounts/session_end.h"
#include "common/clock.h"
#include "notifications/migrations.h"
#include "notifications/routes.h"
#include "notifications/seed.h"
#include "notifications/web_push.h"

namespace velmo::notifications {

namespace {

constexpr std::int64_t kDeletedKeptSeconds = std::int64_t{7} * 24 * 3600;

std::string push_subject(const std::string& link_origin) {
    return link_origin.starts_with("https://") ? link_origin : "mailto:push@velmo.test";
}

}  // namespace

app::Area area(const app::AreaContext& context) {
    // A subscription lives exactly as long as the sign-in that made it: a browser signed out (or a session
    // ended from elsewhere) must not keep receiving that account's messages.
    accounts::on_session_end("web_push", [](store::Database& db, const std::vector<std::int64_t>& sessions) {
        for (const auto id : sessions)
            db.execute("DELETE FROM web_push_subscriptions WHERE session_id = ?", {id});
    });
    auto sender =
        std::make_shared<WebPush>(context.data_dir / "web-push-vapid.pem", context.options.test_control,
                                  push_subject(context.options.link_origin));
    return {
        .name = "notifications",
        .migrations = migrations(),
        .seed = [](const app::SeedContext& seed) { seed_demo(seed.db); },
        .routes =
            [sender](http::Router& router, Services& services) {
                // The purge runs when the routes are registered, not on a timer. The cut-off is
                // now minus 604800 seconds and is compared as text, so deleted_at must be in the
                // format iso_after_seconds gives.
                services.db.execute(
                    "DELETE FROM notifications WHERE deleted_at IS NOT NULL AND deleted_at < ?",
                    {iso_after_seconds(-kDeletedKeptSeconds)});
                // Only a raw pointer is passed on; the shared_ptr captured by this lambda is what
                // owns the sender.
                set_web_push(sender.get());
                add_notification_routes(router, services);
                add_push_routes(router, services, *sender);
                add_settings_routes(router, services);
            },
        .test_routes = add_test_routes,
    };
}

}  // namespace velmo::notifications
