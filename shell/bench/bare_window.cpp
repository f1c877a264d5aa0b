// Bench only: the bare web view window the program is measured against. A default web context and
// settings, one 1440 x 900 window, and an "app" scheme that reads the web export from a folder on
// disk (module scripts need a CORS-enabled scheme, so a file: URL cannot load the same page). Prints
// "load <monotonic microseconds> <URL>" whenever a page has loaded. An optional script runs at the
// start of every document (the benchmark seeds a stored account with it, as the program's test
// build does, so that the cabinet opens).

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

namespace {

std::string root;

void serveFile(WebKitURISchemeRequest* request, gpointer) {
    std::string path = webkit_uri_scheme_request_get_path(request);
    if (path.empty() || path.back() == '/') path += "index.html";
    std::string file = root + path;
    if (g_file_test(file.c_str(), G_FILE_TEST_IS_DIR)) file += "/index.html";
    GFile* source = g_file_new_for_path(file.c_str());
    GError* error = nullptr;
    GFileInputStream* stream = g_file_read(source, nullptr, &error);
    g_object_unref(source);
    if (!stream) {
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    const char* type = g_str_has_suffix(file.c_str(), ".js")    ? "text/javascript"
                       : g_str_has_suffix(file.c_str(), ".css") ? "text/css"
                                                                 : "text/html";
    webkit_uri_scheme_request_finish(request, G_INPUT_STREAM(stream), -1, type);
    g_object_unref(stream);
}

// With VELMO_TRACE_STARTUP set, the steps of the start as "step <monotonic microseconds> <step>",
// like the program's own trace.
void step(const char* what) {
    static const bool traced = g_getenv("VELMO_TRACE_STARTUP") != nullptr;
    if (!traced) return;
    std::printf("step %lld %s\n", static_cast<long long>(g_get_monotonic_time()), what);
    std::fflush(stdout);
}

void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    static constexpr const char* kSteps[] = {"load-started", "load-redirected", "load-committed", "load-finished"};
    step(kSteps[event]);
    if (event != WEBKIT_LOAD_FINISHED) return;
    std::printf("load %lld %s\n", static_cast<long long>(g_get_monotonic_time()), webkit_web_view_get_uri(view));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s <export folder> <app URL> [start script]\n", argv[0]);
        return 2;
    }
    step("main");
    root = argv[1];
    gtk_init(&argc, &argv);
    step("display-open");
    WebKitWebContext* context = webkit_web_context_get_default();
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "app");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");
    webkit_web_context_register_uri_scheme(context, "app", serveFile, nullptr, nullptr);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1440, 900);
    step("context-created");
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    if (argc == 4) {
        WebKitUserScript* script =
            webkit_user_script_new(argv[3], WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
    }
    GtkWidget* view = GTK_WIDGET(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
    step("web-view-created");
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[2]);
    step("load-requested");
    gtk_widget_show_all(window);
    step("window-shown");
    gtk_main();
    return 0;
}
