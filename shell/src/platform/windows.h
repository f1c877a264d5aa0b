#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace velmo::platform {

class Shell;

// The setup handler: opens the main window from the first window entry of the configuration, with
// the print replacement, the download policy, the navigation rule and the new-window rule.
void openMainWindow(Shell& shell);

// The web view shown by a window of the shell.
WebKitWebView* webViewOf(GtkWindow* window);

}  // namespace velmo::platform
