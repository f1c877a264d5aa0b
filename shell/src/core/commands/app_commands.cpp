/*
 * Registers the commands for version, name, resource closing and notifications, each as a handler
 * that gets a CommandCall and returns a CommandResult. The notification handler turns the page's
 * options into a Notice and passes the showing of it to runLater, so its answer does not depend on
 * the outcome.
 */
#include "core/commands/app_commands.h"

namespace velmo {

void addAppCommands(CommandRegistry& registry, const AppContext& context) {
    // The handlers capture these copies, so they do not depend on the context staying alive.
    std::string version = context.config.version, name = context.config.productName;
    registry.add("app|version",
                 {RunOn::MainThread, [version](CommandCall&) { return CommandResult::success(version); }});
    registry.add("app|name",
                 {RunOn::MainThread, [name](CommandCall&) { return CommandResult::success(name); }});
    registry.add("resources|close",
                 {RunOn::MainThread, [](CommandCall& call) {
                      auto rid = payloadRid(call.payload, "rid");
                      if (!rid)
                          return CommandResult::failure("the `rid` argument is missing or not a resource id");
                      // The view comes from the caller and not from the payload, so a page can
                      // close just the resources of its own view.
                      if (!call.resources->close(call.caller.view, *rid))
                          return CommandResult::failure(invalidResourceText(*rid));
                      return CommandResult::success();
                  }});
}

// Never fails: options that are not an object give a notice with empty title and body.
Notice noticeFromOptions(const nlohmann::json& options) {
    Notice notice;
    if (!options.is_object()) return notice;
    // A field of another type counts as absent, so a numeric title ends up empty.
    auto text = [&](const char* name) -> std::optional<std::string> {
        auto it = options.find(name);
        if (it == options.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    notice.title = text("title").value_or("");
    notice.body = text("body").value_or("");
    notice.icon = text("icon");
    notice.sound = text("sound");
    // An empty string would count as a given icon; resetting it lets the application's icon apply.
    if (notice.icon && notice.icon->empty()) notice.icon.reset();
    if (notice.sound && notice.sound->empty()) notice.sound.reset();
    return notice;
}

void addNotificationCommands(CommandRegistry& registry, const std::function<void(Notice)>& show,
                             const std::function<void(std::function<void()>)>& runLater) {
    registry.add("notification|is_permission_granted",
                 {RunOn::Runtime, [](CommandCall&) { return CommandResult::success(true); }});
    registry.add("notification|request_permission",
                 {RunOn::Runtime, [](CommandCall&) { return CommandResult::success("granted"); }});
    // Both functions are captured by value because the handler runs long after this registration
    // has returned.
    registry.add("notification|notify", {RunOn::Runtime, [show, runLater](CommandCall& call) {
                                             // A payload without options is treated as an empty
                                             // object, which still produces a notice.
                                             auto options =
                                                 call.payload.is_object() && call.payload.contains("options")
                                                     ? call.payload["options"]
                                                     : nlohmann::json::object();
                                             Notice notice = noticeFromOptions(options);
                                             // Answered before the notice is shown; a failure to show is not
                                             // reported.
                                             runLater([show, notice] { show(notice); });
                                             return CommandResult::success();
                                         }});
}

}  // namespace velmo
