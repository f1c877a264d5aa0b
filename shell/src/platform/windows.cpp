#include "platform/windows.h"

#include <libsoup/soup.h>

#include <stdexcept>
#include <string>

#include "core/config/app_origin.h"
#include "core/policies/navigation_rule.h"
#include "core/policies/window_labels.h"
#include "core/runtime/worker_pool.h"
#include "core/url/url.h"
#include "platform/main_thread.h"
#include "platform/startup_trace.h"
#include "platform/shell.h"

namespace velmo::platform {
namespace {

// A document window that the page gave no size gets this one.
constexpr int kDocumentWidth = 1024;
constexpr int kDocumentHeight = 768;

GtkWindow* newShellWindow(Shell& shell, const std::string& label, const std::string& title,
                          WebKitWebView* view) {
    GtkWidget* widget = gtk_application_window_new(shell.application());
    if (!widget) throw std::runtime_error("the window " + label + " could not be created");
    GtkWindow* window = GTK_WINDOW(widget);
    gtk_window_set_title(window, title.c_str());
    // The window role carries the label, so the window can be told apart from outside the process.
    gtk_window_set_role(window, label.c_str());
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_object_set_data(G_OBJECT(window), "velmo-web-view", view);
    // window.close() from the page (allowed for windows a script opened) closes the window.
    g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
    shell.registerWindow(label, window);
    return window;
}

bool isAttachment(WebKitResponsePolicyDecision* decision) {
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
    SoupMessageHeaders* headers = response ? webkit_uri_response_get_http_headers(response) : nullptr;
    char* disposition = nullptr;
    if (!headers || !soup_message_headers_get_content_disposition(headers, &disposition, nullptr))
        return false;
    bool attachment = g_ascii_strcasecmp(disposition, "attachment") == 0;
    g_free(disposition);
    return attachment;
}

// Every window: an answer that the web view cannot display, or one marked as an attachment, is
// saved as a download instead.
gboolean decideResponse(WebKitPolicyDecision* decision) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (webkit_response_policy_decision_is_mime_type_supported(response) && !isAttachment(response))
        return FALSE;
    webkit_policy_decision_download(decision);
    return TRUE;
}

void redirectMainWindow(Shell* shell, std::string address) {
    // The rule itself never blocks: the follow-up runs on the runtime and reaches the window
    // through the main thread.
    runtime().post([shell, address = std::move(address)] {
        postToMainThread([shell, address] {
            GtkWindow* main = shell->findWindow(kMainWindowLabel);
            if (!main || !parseUrl(address)) return;
            webkit_web_view_load_uri(webViewOf(main), address.c_str());
        });
    });
}

gboolean onMainDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                            Shell* shell) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return decideResponse(decision);
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    auto target = signInReturnAddress(uri ? uri : "", shell->context().config.publicWebHost);
    if (!target) return FALSE;
    webkit_policy_decision_ignore(decision);
    redirectMainWindow(shell, std::move(*target));
    return TRUE;
}

gboolean onDocumentDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                gpointer) {
    return type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE ? decideResponse(decision) : FALSE;
}

// A document window opens no further windows.
GtkWidget* refuseNewWindow(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

void onDocumentReadyToShow(WebKitWebView* view, GtkWindow* window) {
    GdkRectangle geometry{};
    webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view), &geometry);
    // The features carry no "given" flags: a zero width or height means the page asked for none.
    if (geometry.width > 0 && geometry.height > 0) gtk_window_resize(window, geometry.width, geometry.height);
    // Page coordinates are screen coordinates here; X11 needs no conversion.
    if (geometry.x != 0 || geometry.y != 0) gtk_window_move(window, geometry.x, geometry.y);
    gtk_widget_show_all(GTK_WIDGET(window));
}

// The main window's new-window rule: every request opens a document window that shares the
// opener's process, cookies and storage and keeps the opener's reference.
GtkWidget* onMainCreate(WebKitWebView* opener, WebKitNavigationAction*, Shell* shell) {
    std::string label = nextDocumentWindowLabel();
    try {
        WebKitWebView* view = shell->createWebView(label, opener);
        GtkWindow* window = newShellWindow(*shell, label, shell->context().config.productName, view);
        gtk_window_set_default_size(window, kDocumentWidth, kDocumentHeight);
        g_signal_connect(view, "decide-policy", G_CALLBACK(onDocumentDecidePolicy), nullptr);
        g_signal_connect(view, "create", G_CALLBACK(refuseNewWindow), nullptr);
        g_signal_connect(view, "ready-to-show", G_CALLBACK(onDocumentReadyToShow), window);
        return GTK_WIDGET(view);
    } catch (const std::exception&) {
        return nullptr;  // refused; the number stays taken
    }
}

void traceMainLoad(WebKitWebView* view, WebKitLoadEvent event) {
    static constexpr const char* kSteps[] = {"load started", "load redirected", "load committed", "load finished"};
    traceStartup(kSteps[event], webkit_web_view_get_uri(view));
}

}  // namespace

WebKitWebView* webViewOf(GtkWindow* window) {
    return static_cast<WebKitWebView*>(g_object_get_data(G_OBJECT(window), "velmo-web-view"));
}

void openMainWindow(Shell& shell) {
    const AppConfig& config = shell.context().config;
    if (config.windows.empty()) throw std::runtime_error("the configuration has no window entry");
    const WindowConfig& entry = config.windows.front();

    WebKitWebView* view = shell.createWebView(entry.label);
    traceStartup("main web view created");
    GtkWindow* window = newShellWindow(shell, entry.label, entry.title, view);
    traceStartup("main window created");
    gtk_window_set_default_size(window, entry.width, entry.height);
    if (entry.minWidth > 0 && entry.minHeight > 0) {
        GdkGeometry hints{};
        hints.min_width = entry.minWidth;
        hints.min_height = entry.minHeight;
        gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    gtk_window_set_resizable(window, entry.resizable);
    gtk_window_set_decorated(window, entry.decorated);
    gtk_window_set_keep_above(window, entry.alwaysOnTop);
    if (entry.maximized) gtk_window_maximize(window);
    if (entry.fullscreen) gtk_window_fullscreen(window);

    // Print replacement and download policy are shared by every window (page scripts and the web
    // context); the navigation and new-window rules belong to the main window alone.
    g_signal_connect(view, "decide-policy", G_CALLBACK(onMainDecidePolicy), &shell);
    g_signal_connect(view, "create", G_CALLBACK(onMainCreate), &shell);

    std::string url =
        config.developmentUrl ? *config.developmentUrl + entry.url : std::string(kAppOrigin) + entry.url;
    if (startupTraced()) g_signal_connect(view, "load-changed", G_CALLBACK(traceMainLoad), nullptr);
    webkit_web_view_load_uri(view, url.c_str());
    traceStartup("main window load requested", url);
    if (entry.visible) gtk_widget_show_all(GTK_WIDGET(window));
    traceStartup("main window shown");
}

}  // namespace velmo::platform
