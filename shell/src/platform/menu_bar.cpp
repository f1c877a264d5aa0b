/*
 * Builds one menu model for the application and ties its items to actions by name. An item such as
 * "app.copy" activates the entry "copy" in the application's action map, whose handler receives
 * the Shell as user data. Handlers for a window look up the active one at the moment of the call,
 * so nothing here remembers a window. Editing items go one step further and pass a WebKit editing
 * command to that window's web view. The installer needs the GTK application to be registered
 * already, which holds during its startup signal.
 */
#include "platform/menu_bar.h"

#include <webkit2/webkit2.h>

#include <string>

#include "platform/shell.h"
#include "platform/windows.h"

namespace velmo::platform {
namespace {

GtkWindow* activeWindow(Shell* shell) { return gtk_application_get_active_window(shell->application()); }

// Does nothing when no window is active or when the active window has no web view, so the editing
// actions need no checks of their own.
void withActiveView(Shell* shell, const char* command) {
    if (GtkWindow* window = activeWindow(shell))
        if (WebKitWebView* view = webViewOf(window)) webkit_web_view_execute_editing_command(view, command);
}

void onAbout(GSimpleAction*, GVariant*, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    const AppConfig& config = shell->context().config;
    // The active window becomes the dialog's parent; with none active the parent is null, which
    // GTK accepts. The property list must end with the null pointer.
    gtk_show_about_dialog(activeWindow(shell), "program-name", config.productName.c_str(), "version",
                          config.version.c_str(), "comments", config.description.c_str(), "logo-icon-name",
                          "application-x-executable", nullptr);
}

// Hiding the application: all of its windows are minimised.
void onHide(GSimpleAction*, GVariant*, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    // The list belongs to the application and must be neither changed nor freed here.
    for (GList* w = gtk_application_get_windows(shell->application()); w; w = w->next)
        gtk_window_iconify(GTK_WINDOW(w->data));
}

void onQuit(GSimpleAction*, GVariant*, gpointer data) {
    // Makes the running main loop return without sending the windows a close request, unlike the
    // close action below.
    g_application_quit(G_APPLICATION(static_cast<Shell*>(data)->application()));
}

void onCloseWindow(GSimpleAction*, GVariant*, gpointer data) {
    // Asks for the close as the title bar button would, so a delete-event handler can still keep
    // the window open.
    if (GtkWindow* window = activeWindow(static_cast<Shell*>(data))) gtk_window_close(window);
}

void onUndo(GSimpleAction*, GVariant*, gpointer data) {
    withActiveView(static_cast<Shell*>(data), WEBKIT_EDITING_COMMAND_UNDO);
}
void onRedo(GSimpleAction*, GVariant*, gpointer data) {
    withActiveView(static_cast<Shell*>(data), WEBKIT_EDITING_COMMAND_REDO);
}
void onCut(GSimpleAction*, GVariant*, gpointer data) {
    withActiveView(static_cast<Shell*>(data), WEBKIT_EDITING_COMMAND_CUT);
}
void onCopy(GSimpleAction*, GVariant*, gpointer data) {
    withActiveView(static_cast<Shell*>(data), WEBKIT_EDITING_COMMAND_COPY);
}
void onPaste(GSimpleAction*, GVariant*, gpointer data) {
    withActiveView(static_cast<Shell*>(data), WEBKIT_EDITING_COMMAND_PASTE);
}
void onSelectAll(GSimpleAction*, GVariant*, gpointer data) {
    withActiveView(static_cast<Shell*>(data), WEBKIT_EDITING_COMMAND_SELECT_ALL);
}

void onFullScreen(GSimpleAction*, GVariant*, gpointer data) {
    GtkWindow* window = activeWindow(static_cast<Shell*>(data));
    if (!window) return;
    // The state is read from the window system instead of a flag of our own, so the toggle stays
    // right after the window manager changed it. A window not yet realized has no GdkWindow and
    // counts as not full screen.
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    bool full = gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN);
    if (full)
        gtk_window_unfullscreen(window);
    else
        gtk_window_fullscreen(window);
}

void onMinimize(GSimpleAction*, GVariant*, gpointer data) {
    if (GtkWindow* window = activeWindow(static_cast<Shell*>(data))) gtk_window_iconify(window);
}

// Maximize toggles, as zooming a window does.
void onMaximize(GSimpleAction*, GVariant*, gpointer data) {
    GtkWindow* window = activeWindow(static_cast<Shell*>(data));
    if (!window) return;
    if (gtk_window_is_maximized(window))
        gtk_window_unmaximize(window);
    else
        gtk_window_maximize(window);
}

// Returns a new reference that the caller must release; appendSubmenu does so for the sections it
// is given. Labels and action names are copied into the menu, so the strings need to live only
// until the call returns.
GMenu* section(std::initializer_list<std::pair<const char*, const char*>> items) {
    GMenu* menu = g_menu_new();
    for (auto [label, action] : items) g_menu_append(menu, label, action);
    return menu;
}

// Takes over the caller's reference to each section. The parent menu holds its own reference to
// what is linked into it, so the local ones are dropped right after linking. Sections carry no
// label and are set apart by separators.
void appendSubmenu(GMenu* bar, const char* title, std::initializer_list<GMenu*> sections) {
    GMenu* submenu = g_menu_new();
    for (GMenu* s : sections) {
        g_menu_append_section(submenu, nullptr, G_MENU_MODEL(s));
        g_object_unref(s);
    }
    g_menu_append_submenu(bar, title, G_MENU_MODEL(submenu));
    g_object_unref(submenu);
}

}  // namespace

void installMenuBar(Shell& shell) {
    // The nulls after each handler mean that the action takes no parameter and has no state.
    static const GActionEntry actions[] = {
        {"about", onAbout, nullptr, nullptr, nullptr, {}},
        {"hide", onHide, nullptr, nullptr, nullptr, {}},
        {"quit", onQuit, nullptr, nullptr, nullptr, {}},
        {"close-window", onCloseWindow, nullptr, nullptr, nullptr, {}},
        {"undo", onUndo, nullptr, nullptr, nullptr, {}},
        {"redo", onRedo, nullptr, nullptr, nullptr, {}},
        {"cut", onCut, nullptr, nullptr, nullptr, {}},
        {"copy", onCopy, nullptr, nullptr, nullptr, {}},
        {"paste", onPaste, nullptr, nullptr, nullptr, {}},
        {"select-all", onSelectAll, nullptr, nullptr, nullptr, {}},
        {"fullscreen", onFullScreen, nullptr, nullptr, nullptr, {}},
        {"minimize", onMinimize, nullptr, nullptr, nullptr, {}},
        {"maximize", onMaximize, nullptr, nullptr, nullptr, {}},
    };
    GtkApplication* app = shell.application();
    // The Shell's address is stored with every action, so it must stay valid as long as the
    // actions can be activated.
    g_action_map_add_action_entries(G_ACTION_MAP(app), actions, G_N_ELEMENTS(actions), &shell);

    // Editing keys stay with the web view, which handles them in text fields itself.
    const std::pair<const char*, const char*> accels[] = {
        {"app.quit", "<Primary>q"},
        {"app.close-window", "<Primary>w"},
        {"app.fullscreen", "F11"},
        {"app.minimize", "<Primary>m"},
    };
    for (auto [action, accel] : accels) {
        // GTK expects a null-terminated list of accelerators for each action and copies it, so a
        // local array is enough.
        const char* list[] = {accel, nullptr};
        gtk_application_set_accels_for_action(app, action, list);
    }

    const std::string& product = shell.context().config.productName;
    // With the product name "Demo" the labels become "About Demo", "Hide Demo" and "Quit Demo".
    std::string about = "About " + product, hide = "Hide " + product, quit = "Quit " + product;
    GMenu* bar = g_menu_new();
    appendSubmenu(bar, product.c_str(),
                  {section({{about.c_str(), "app.about"}}), section({{hide.c_str(), "app.hide"}}),
                   section({{quit.c_str(), "app.quit"}})});
    appendSubmenu(bar, "File", {section({{"Close Window", "app.close-window"}})});
    appendSubmenu(
        bar, "Edit",
        {section({{"Undo", "app.undo"}, {"Redo", "app.redo"}}), section({{"Cut", "app.cut"},
                                                                         {"Copy", "app.copy"},
                                                                         {"Paste", "app.paste"},
                                                                         {"Select All", "app.select-all"}})});
    appendSubmenu(bar, "View", {section({{"Full Screen", "app.fullscreen"}})});
    appendSubmenu(bar, "Window",
                  {section({{"Minimize", "app.minimize"}, {"Maximize", "app.maximize"}}),
                   section({{"Close Window", "app.close-window"}})});
    // With no sections, the loop in appendSubmenu is skipped and the submenu stays empty.
    appendSubmenu(bar, "Help", {});
    gtk_application_set_menubar(app, G_MENU_MODEL(bar));
    // The application keeps its own reference to the menu bar.
    g_object_unref(bar);
}

}  // namespace velmo::platform
