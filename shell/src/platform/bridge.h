#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/bridge/channels.h"
#include "core/bridge/command.h"
#include "core/bridge/resources.h"

namespace velmo::platform {

class Shell;

// The native side of the command bridge: one script message handler per web view (so every message
// is known to come from that view), the key check, the access check, dispatch to the main thread or
// the runtime, and the answers, channel pulls and resources of each view.
class Bridge {
  public:
    explicit Bridge(Shell& shell);
    ~Bridge();
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    CommandRegistry& commands() { return registry_; }
    ResourceTable& resources() { return resources_; }

    // A content manager for a new web view of the window `label`: the bridge script first, then
    // `scripts` in order. Returns a new reference.
    WebKitUserContentManager* contentManagerFor(const std::string& label, const std::vector<WebKitUserScript*>& scripts);
    // Binds the view created with that manager: its answers, channels and resources end with it.
    void attach(WebKitWebView* view, WebKitUserContentManager* manager);

    struct View;

  private:
    struct Pending;
    static gboolean onMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, View* view);
    void handle(View& view, JSCValue* value, WebKitScriptMessageReply* reply);
    void answer(std::uint64_t viewId, unsigned generation, std::uint64_t replyId, const std::string& text);
    void dropView(View& view);
    void newDocument(View& view);

    Shell& shell_;
    CommandRegistry registry_;
    ResourceTable resources_;
    ChannelHub channels_;
    std::map<WebKitUserContentManager*, std::shared_ptr<View>> pendingViews_;
    std::map<std::uint64_t, std::shared_ptr<View>> views_;
    std::uint64_t nextView_ = 1;
};

}  // namespace velmo::platform
