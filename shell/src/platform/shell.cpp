#include "platform/shell.h"

#include <cstdio>
#include <exception>
#include <stdexcept>

#include "core/commands/app_commands.h"
#include "core/config/app_origin.h"
#include "core/updater/relaunch.h"
#include "platform/app_scheme.h"
#include "platform/bridge.h"
#include "platform/build_hooks.h"
#include "platform/downloads.h"
#include "platform/main_thread.h"
#include "platform/menu_bar.h"
#include "platform/notifications.h"
#include "platform/print.h"
#include "platform/process.h"
#include "platform/startup_trace.h"
#include "platform/updater.h"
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
    : builder_(std::move(builder)), context_(std::move(context)), bridge_(std::make_unique<Bridge>(*this)) {
    // The application's own start-up would end the process with status 1 when there is no display;
    // checked here, it is a start-up failure like any other.
    traceStartup("toolkit start");
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = gdk_get_display_arg_name();
        if (!display) display = g_getenv("DISPLAY");  // only to name it in the message
        throw std::runtime_error(std::string("cannot open display") +
                                 (display ? std::string(": ") + display : ""));
    }
    // Several copies may run at once (tests, a second user session); windows are per process.
    app_ = gtk_application_new(context_.config.identifier.c_str(), G_APPLICATION_NON_UNIQUE);
    if (!app_) throw std::runtime_error("the application object could not be created");
    traceStartup("display open");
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
    traceStartup("application startup");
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
    if (startupTraced())
        g_signal_connect(self->webContext_, "initialize-web-process-extensions",
                         G_CALLBACK(+[](WebKitWebContext*) { traceStartup("web process starting"); }), nullptr);

    traceStartup("web context created");
    registerAppScheme(*self);
    attachDownloadPolicy(*self);

    self->settings_ = webkit_settings_new();
    // Every window.open of the web client opens a document window, also after an awaited call.
    webkit_settings_set_javascript_can_open_windows_automatically(self->settings_, TRUE);
    // The bridge script runs first in every document, before the facilities' and the shell's scripts.
    self->contentManager_ = webkit_user_content_manager_new();
    self->bridge_->install(self->contentManager_);

    // The toolkit's own command families, then the facilities in their registration order.
    addAppCommands(self->commands(), self->context_);
    for (const Facility& facility : self->builder_.facilities) facility.install(*self);
    self->addPageScript(kPrintReplacementScript);
    installDownloadScripts(*self);
    installBuildHooks(*self);
    traceStartup("page scripts added");

    installMenuBar(*self);
    traceStartup("application started");
}

void Shell::onActivate(GApplication* app, Shell* self) {
    if (self->activated_) return;
    self->activated_ = true;
    traceStartup("activate");
    try {
        if (!self->builder_.setup) throw std::runtime_error("no setup handler");
        self->builder_.setup(*self);
    } catch (const std::exception& e) {
        self->setupError_ = e.what();
        g_application_quit(app);
    }
}

int Shell::runEventLoop() {
    traceStartup("event loop");
    int status = g_application_run(G_APPLICATION(app_), 0, nullptr);
    mainLoopEnded();
    if (setupError_) throw std::runtime_error(*setupError_);
    return status;
}

CommandRegistry& Shell::commands() { return bridge_->commands(); }

void Shell::addPageScript(const std::string& source, bool allFrames) {
    WebKitUserScript* script = webkit_user_script_new(
        source.c_str(),
        allFrames ? WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES : WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(contentManager_, script);
    webkit_user_script_unref(script);
}

WebKitWebView* Shell::createWebView(const std::string& label, WebKitWebView* related) {
    gpointer view =
        related ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager",
                               contentManager_, "settings", settings_, nullptr)
                : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", webContext_, "user-content-manager",
                               contentManager_, "settings", settings_, nullptr);
    bridge_->attach(WEBKIT_WEB_VIEW(view), label);
    return WEBKIT_WEB_VIEW(view);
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

CommandResult Shell::runShellCommand(const CommandCall& call) {
    std::optional<std::string> error =
        builder_.commands ? builder_.commands(*this, call.command, findWindow(call.caller.windowLabel))
                          : "Command " + call.command + " not found";
    return error ? CommandResult::failure(*error) : CommandResult::success();
}

int run() {
    // The executable as started: an update may move the program's files before a relaunch.
    startedExecutable();
    startedArguments();

    traceStartup("main");
    // 1. The builder starts with the toolkit's defaults.
    ShellBuilder builder;
    // 2. Native facilities, in this order: the notification centre, the updater, process control.
    builder.facilities.push_back(notificationFacility());
    builder.facilities.push_back(updaterFacility());
    builder.facilities.push_back(processFacility());
    // 3. The setup handler opens the main window; the command handler serves print_current.
    builder.setup = &openMainWindow;
    builder.commands = &serveShellCommand;

    // 4. The context is built on its own thread with an 8 MiB stack.
    AppContext context;
    try {
        context = buildOnContextThread([] {
            AppContext built = buildAppContext(buildSettings(), embeddedAssets());
            adjustConfig(built.config);
            return built;
        });
    } catch (const StartupFailure& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return kStartupFailureStatus;
    }

    traceStartup("context built");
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
