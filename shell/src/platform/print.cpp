/*
 * Runs WebKit's print dialog for a window and carries the chosen settings over to the next one
 * through a settings object shared by the whole process. Each operation is released once, either
 * when it has finished or when the dialog is cancelled.
 */
#include "platform/print.h"

#include <webkit2/webkit2.h>

#include "platform/windows.h"

namespace velmo::platform {
namespace {

// The application's shared print settings: what the user chose last time is offered next time.
GtkPrintSettings* sharedPrintSettings() {
    static GtkPrintSettings* settings = gtk_print_settings_new();
    return settings;
}

void onFinished(WebKitPrintOperation* operation, gpointer) {
    GtkPrintSettings* chosen = webkit_print_operation_get_print_settings(operation);
    // When the operation still holds the shared object there is nothing to copy. Otherwise the
    // chosen values are merged key by key, and shared keys absent from the choice keep their old
    // value.
    if (chosen && chosen != sharedPrintSettings()) {
        gtk_print_settings_foreach(
            chosen,
            [](const gchar* key, const gchar* value, gpointer) {
                gtk_print_settings_set(sharedPrintSettings(), key, value);
            },
            nullptr);
    }
    g_object_unref(operation);
}

}  // namespace

void printWindow(GtkWindow* window) {
    WebKitWebView* view = webViewOf(window);
    // A window without a web view has nothing to print.
    if (!view) return;
    GtkPageSetup* page = gtk_page_setup_new();
    gtk_page_setup_set_top_margin(page, 0, GTK_UNIT_POINTS);
    gtk_page_setup_set_bottom_margin(page, 0, GTK_UNIT_POINTS);
    gtk_page_setup_set_left_margin(page, 0, GTK_UNIT_POINTS);
    gtk_page_setup_set_right_margin(page, 0, GTK_UNIT_POINTS);
    WebKitPrintOperation* operation = webkit_print_operation_new(view);
    webkit_print_operation_set_print_settings(operation, sharedPrintSettings());
    webkit_print_operation_set_page_setup(operation, page);
    g_object_unref(page);
    // Connected before the dialog runs, since printing can start as soon as the user confirms.
    g_signal_connect(operation, "finished", G_CALLBACK(onFinished), nullptr);
    // A modal dialog of the calling window; printing itself goes on in the background.
    if (webkit_print_operation_run_dialog(operation, window) == WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL)
        g_object_unref(operation);
}

}  // namespace velmo::platform
