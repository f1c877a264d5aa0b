#pragma once

#include <functional>

#include "core/commands/app_commands.h"
#include "platform/shell.h"

namespace velmo::platform {

// The notification facility: the page's window.Notification replaced by the bridge's commands, and
// notices shown through the desktop's notification service (a failure to show is ignored).
Facility notificationFacility();

// Test builds: sees every notice just before it is shown.
void setNotificationObserver(std::function<void(const Notice&)> observer);

}  // namespace velmo::platform
