#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bridge/command.h"
#include "core/config/app_context.h"

namespace velmo::platform {

class Shell;
class Bridge;

// A native facility (notifications, the updater, process control): installed, in registration
// order, when the application is built, so it can add its page scripts and commands.
struct Facility {
    std::string name;
    std::function<void(Shell&)> install;
};

// Serves the shell's own commands for the page in `caller`; an error text when the command fails.
using CommandHandler =
    std::function<std::optional<std::string>(Shell&, std::string_view command, GtkWindow* caller)>;

// Collects what the application is assembled from before it is built.
struct ShellBuilder {
    std::vector<Facility> facilities;
    std::function<void(Shell&)> setup;
    CommandHandler commands;
};

// The running application: its context, the shared web context of every window, and the windows
// by label. Lives on the main thread.
class Shell {
  public:
    Shell(ShellBuilder builder, AppContext context);
    ~Shell();
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    int runEventLoop();

    const AppContext& context() const { return context_; }
    GtkApplication* application() const { return app_; }
    WebKitWebContext* webContext() const { return webContext_; }
    WebKitSettings* webSettings() const { return settings_; }
    Bridge& bridge() { return *bridge_; }
    CommandRegistry& commands();

    // Adds a script run at the start of every top-frame document (or of every document, frames
    // included) of every window, after the bridge script, in call order.
    void addPageScript(const std::string& source, bool allFrames = false);

    // A web view of the window `label` with the bridge and the page scripts; `related` shares its
    // opener's process and storage (a window opened by a page).
    WebKitWebView* createWebView(const std::string& label, WebKitWebView* related = nullptr);

    void registerWindow(const std::string& label, GtkWindow* window);
    GtkWindow* findWindow(std::string_view label) const;
    std::string labelOf(GtkWindow* window) const;

    // The shell's own commands (print_current), for the window that holds the calling page.
    CommandResult runShellCommand(const CommandCall& call);

  private:
    static void onStartup(GApplication* app, Shell* self);
    static void onActivate(GApplication* app, Shell* self);

    ShellBuilder builder_;
    AppContext context_;
    GtkApplication* app_ = nullptr;
    WebKitWebContext* webContext_ = nullptr;
    WebKitUserContentManager* contentManager_ =
        nullptr;  // shared: windows opened by a page use their opener's
    WebKitSettings* settings_ = nullptr;
    std::unique_ptr<Bridge> bridge_;
    std::map<std::string, GtkWindow*, std::less<>> windows_;
    bool activated_ = false;
    std::optional<std::string> setupError_;
};

// The process entry: registers the facilities, builds the context on its own thread, builds the
// application and runs its event loop. Returns the process's exit status.
int run();

}  // namespace velmo::platform
