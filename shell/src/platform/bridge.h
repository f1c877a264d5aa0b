#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/bridge/channels.h"
#include "core/bridge/command.h"
#include "core/bridge/message.h"
#include "core/bridge/resources.h"

namespace velmo::platform {

class Shell;

// The native side of the command bridge. A web view names itself through its own prompt signal
// (windows opened by a page share their opener's scripts and message handler, so the handler alone
// cannot tell them apart): the prompt checks the key and answers a one-time ticket, which the page
// then posts to the message handler to get its answer. Then the access check, dispatch to the main
// thread or the runtime, and the answers, channel pulls and resources of each view.
class Bridge {
  public:
    explicit Bridge(Shell& shell);
    ~Bridge();
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    CommandRegistry& commands() { return registry_; }
    ResourceTable& resources() { return resources_; }

    // Adds the bridge script and its message handler to the content manager shared by every view.
    void install(WebKitUserContentManager* manager);
    // Binds a new web view of the window `label`: its answers, channels and resources end with it.
    void attach(WebKitWebView* view, const std::string& label);

    struct View;

  private:
    struct Pending;
    struct Ticket;
    static gboolean onPrompt(WebKitWebView*, WebKitScriptDialog* dialog, View* view);
    static gboolean onMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                              Bridge* bridge);
    void handle(View& view, BridgeMessage message, WebKitScriptMessageReply* reply, JSCValue* value);
    void answer(std::uint64_t viewId, unsigned generation, std::uint64_t replyId, const std::string& text);
    void dropView(View& view);
    void newDocument(View& view);

    Shell& shell_;
    CommandRegistry registry_;
    ResourceTable resources_;
    ChannelHub channels_;
    std::map<std::uint64_t, std::shared_ptr<View>> views_;
    std::map<std::string, std::unique_ptr<Ticket>> tickets_;
    std::vector<std::unique_ptr<Pending>> refused_;  // never executed, never answered
    std::uint64_t nextView_ = 1;
};

}  // namespace velmo::platform
