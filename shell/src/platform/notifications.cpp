/*
 * Connects the page's notification commands to libnotify. Installing the facility adds the page
 * script and registers the commands with two callbacks, one that shows a notice and one that posts
 * jobs to the worker pool. Showing a notice first tells the observer, then initialises libnotify
 * on first use.
 */
#include "platform/notifications.h"

#include <libnotify/notify.h>

#include <mutex>

#include "core/bridge/page_scripts.h"
#include "core/runtime/worker_pool.h"

namespace velmo::platform {
namespace {

std::function<void(const Notice&)>& observer() {
    static std::function<void(const Notice&)> o;
    return o;
}

void showNotice(const Notice& notice, const std::string& appName, const std::string& identity) {
    // Called before libnotify is touched, so the observer sees the notice even where
    // initialisation fails.
    if (observer()) observer()(notice);
    static std::once_flag once;
    static bool ready = false;
    // Callers may be on different worker threads; call_once lets one initialise while the others
    // wait for the result. A failure is kept, and later notices are dropped.
    std::call_once(once, [&] { ready = notify_init(appName.c_str()); });
    if (!ready) return;
    // Without an icon of its own, the notice uses the application identifier as icon name.
    NotifyNotification* n = notify_notification_new(notice.title.c_str(), notice.body.c_str(),
                                                    notice.icon ? notice.icon->c_str() : identity.c_str());
    // The desktop entry names the application the notice comes from.
    notify_notification_set_hint(n, "desktop-entry", g_variant_new_string(identity.c_str()));
    if (notice.sound)
        notify_notification_set_hint(n, "sound-name", g_variant_new_string(notice.sound->c_str()));
    GError* error = nullptr;
    if (!notify_notification_show(n, &error))
        g_clear_error(&error);  // no notification service: nothing shown
    g_object_unref(n);
}

}  // namespace

void setNotificationObserver(std::function<void(const Notice&)> o) { observer() = std::move(o); }

Facility notificationFacility() {
    return {"notification", [](Shell& shell) {
                shell.addPageScript(notificationShimScript(), true);
                // Copied into the callback, which can run after this function has returned.
                std::string appName = shell.context().config.productName;
                std::string identity = shell.context().config.identifier;
                addNotificationCommands(
                    shell.commands(),
                    [appName, identity](const Notice& notice) { showNotice(notice, appName, identity); },
                    [](std::function<void()> job) { runtime().post(std::move(job)); });
            }};
}

}  // namespace velmo::platform
