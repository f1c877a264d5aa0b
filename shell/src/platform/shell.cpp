#include "platform/shell.h"

#include <cstdio>
#include <exception>
#include <stdexcept>

#include "core/config/app_origin.h"
#include "platform/app_scheme.h"
#include "platform/build_hooks.h"
#include "platform/downloads.h"
#include "platform/main_thread.h"
#include "platform/menu_bar.h"
#include "platform/print.h"
#include "platform/windows.h"

namespace velmo::platform {
namespace {

// Replaces window.print in every top-frame document by the native print of the calling window.
// A rejection (no bridge, or the event loop has ended) goes to the console.
constexpr const char* kPrintReplacementScript = R"JS((function () {
  window.print = function () {
    var result;
    try {
      result = Promise.resolve(window.__SHELL_INTERNALS__.invoke('print_current'));
    } catch (error) {
      result = Promise.reject(error);
    }
    result.catch(function (error) { console.error(error); });
    return result;
  };
})();)JS";

std::optional<std::string> serveShellCommand(Shell& shell, std::string_view command, GtkWindow* caller) {
    if (command == "print_current") {
        // Answered once posted, before the user sees the print dialog.
        std::string label = shell.labelOf(caller);
        bool posted = postToMainThread([&shell, label] {
            if (GtkWindow* window = shell.findWindow(label)) printWindow(window);
        });
        if (!posted) return std::string("the event loop has ended");
        return std::nullopt;
    }
    return "Command " + std::string(command) + " not found";
}

}  // namespace

Shell::Shell(ShellBuilder builder, AppContext context)
    : builder_(std::move(builder)), context_(std::move(context)) {
    // Several copies may run at once (tests, a second user session); windows are per process.
    app_ = gtk_application_new(context_.config.identifier.c_str(), G_APPLICATION_NON_UNIQUE);
    if (!app_) throw std::runtime_error("the application object could not be created");
    g_signal_connect(app_, "startup", G_CALLBACK(&Shell::onStartup), this);
    g_signal_connect(app_, "activate", G_CALLBACK(&Shell::onActivate), this);
}

Shell::~Shell() {
    if (settings_) g_object_unref(settings_);
    if (contentManager_) g_object_unref(contentManager_);
    if (webContext_) g_object_unref(webContext_);
    g_object_unref(app_);
}

void Shell::onStartup(GApplication*, Shell* self) {
    const AppConfig& config = self->context_.config;
    // The web view's storage (local storage, IndexedDB, caches) is kept per application identity.
    gchar* dataDir = g_build_filename(g_get_user_data_dir(), config.identifier.c_str(), nullptr);
    gchar* cacheDir = g_build_filename(g_get_user_cache_dir(), config.identifier.c_str(), nullptr);
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", dataDir, "base-cache-directory", cacheDir, nullptr);
    g_free(dataDir);
    g_free(cacheDir);
    self->webContext_ = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);

    registerAppScheme(*self);
    attachDownloadPolicy(*self);

    self->settings_ = webkit_settings_new();
    // Every window.open of the web client opens a document window, also after an awaited call.
    webkit_settings_set_javascript_can_open_windows_automatically(self->settings_, TRUE);
    self->contentManager_ = webkit_user_content_manager_new();

    for (const Facility& facility : self->builder_.facilities) facility.install(*self);
    self->addPageScript(kPrintReplacementScript);
    installDownloadScripts(*self);
    installBuildHooks(*self);

    installMenuBar(*self);
}

void Shell::onActivate(GApplication* app, Shell* self) {
    if (self->activated_) return;
    self->activated_ = true;
    try {
        if (!self->builder_.setup) throw std::runtime_error("no setup handler");
        self->builder_.setup(*self);
    } catch (const std::exception& e) {
        self->setupError_ = e.what();
        g_application_quit(app);
    }
}

int Shell::runEventLoop() {
    int status = g_application_run(G_APPLICATION(app_), 0, nullptr);
    mainLoopEnded();
    if (setupError_) throw std::runtime_error(*setupError_);
    return status;
}

void Shell::addPageScript(const std::string& source) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(contentManager_, script);
    webkit_user_script_unref(script);
}

void Shell::registerWindow(const std::string& label, GtkWindow* window) {
    windows_[label] = window;
    g_object_set_data_full(G_OBJECT(window), "velmo-label", g_strdup(label.c_str()), g_free);
    g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget* widget, Shell* self) {
                         std::string gone = self->labelOf(GTK_WINDOW(widget));
                         auto it = self->windows_.find(gone);
                         if (it != self->windows_.end() && it->second == GTK_WINDOW(widget))
                             self->windows_.erase(it);
                     }),
                     this);
}

GtkWindow* Shell::findWindow(std::string_view label) const {
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second;
}

std::string Shell::labelOf(GtkWindow* window) const {
    const char* label =
        window ? static_cast<const char*>(g_object_get_data(G_OBJECT(window), "velmo-label")) : nullptr;
    return label ? label : "";
}

std::optional<std::string> Shell::runCommand(std::string_view command, GtkWindow* caller) {
    if (!builder_.commands) return "Command " + std::string(command) + " not found";
    return builder_.commands(*this, command, caller);
}

int run() {
    // 1. The builder starts with the toolkit's defaults.
    ShellBuilder builder;
    // 2. Native facilities go into builder.facilities here, in this order: the notification
    //    centre, the updater, process control. This build registers none yet.
    // 3. The setup handler opens the main window; the command handler serves print_current.
    builder.setup = &openMainWindow;
    builder.commands = &serveShellCommand;

    // 4. The context is built on its own thread with an 8 MiB stack.
    AppContext context;
    try {
        context = buildOnContextThread([] { return buildAppContext(buildSettings(), embeddedAssets()); });
    } catch (const StartupFailure& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return kStartupFailureStatus;
    }

    // 5-7. The application is built (menu bar at start-up), the setup handler runs, the event loop runs.
    try {
        Shell shell(std::move(builder), std::move(context));
        return shell.runEventLoop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error while running the application: %s\n", e.what());
        return kStartupFailureStatus;
    }
}

}  // namespace velmo::platform
