#pragma once

#include "app/services.h"
#include "http/router.h"
#include "notifications/web_push.h"

namespace velmo::notifications {

// GET /notifications, read, read-all, delete; the person's notification preferences.
void add_notification_routes(http::Router& router, Services& services);
// The VAPID key and the person's push subscriptions.
void add_push_routes(http::Router& router, Services& services, WebPush& sender);
// GET /roles/options and the company's alert settings.
void add_settings_routes(http::Router& router, Services& services);
// Only with --test-control: a push to the caller, a notification through notify().
void add_test_routes(http::Router& router, Services& services);

}  // namespace velmo::notifications
