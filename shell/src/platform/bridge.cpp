#include "platform/bridge.h"

#include <optional>

#include "core/bridge/acl.h"
#include "core/bridge/bridge_key.h"
#include "core/bridge/message.h"
#include "core/bridge/page_scripts.h"
#include "core/runtime/worker_pool.h"
#include "core/url/url.h"
#include "platform/main_thread.h"
#include "platform/shell.h"

namespace velmo::platform {

// An answer the page waits for; WebKit objects are only touched on the main thread.
struct Bridge::Pending {
    WebKitScriptMessageReply* reply = nullptr;
    JSCContext* context = nullptr;

    Pending(WebKitScriptMessageReply* r, JSCContext* c) : reply(webkit_script_message_reply_ref(r)) {
        context = c ? JSC_CONTEXT(g_object_ref(c)) : nullptr;
    }
    ~Pending() {
        webkit_script_message_reply_unref(reply);
        if (context) g_object_unref(context);
    }
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;

    void send(const std::string& text) {
        if (!context) return;
        JSCValue* value = jsc_value_new_string(context, text.c_str());
        webkit_script_message_reply_return_value(reply, value);
        g_object_unref(value);
    }
};

struct Bridge::View {
    Bridge* bridge = nullptr;
    std::uint64_t id = 0;
    std::string label;
    WebKitWebView* webView = nullptr;
    unsigned generation = 0;  // counts committed documents; older answers are dropped
    std::uint64_t nextReply = 1;
    std::map<std::uint64_t, std::unique_ptr<Pending>> pending;
    // Messages without the bridge's key: never executed, never answered.
    std::vector<std::unique_ptr<Pending>> refused;
};

namespace {

constexpr std::size_t kMaxRefused = 256;

std::string answerText(const CommandResult& result) {
    nlohmann::json out = result.ok ? nlohmann::json{{"ok", true}, {"v", result.value}}
                                   : nlohmann::json{{"ok", false}, {"e", result.error}};
    return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

Bridge::Bridge(Shell& shell) : shell_(shell) {}

Bridge::~Bridge() {
    for (auto& [manager, _] : pendingViews_) g_object_unref(manager);
}

WebKitUserContentManager* Bridge::contentManagerFor(const std::string& label,
                                                    const std::vector<WebKitUserScript*>& scripts) {
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    std::string source = bridgeScript(bridgeKey(), label);
    WebKitUserScript* bridge = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, bridge);
    webkit_user_script_unref(bridge);
    for (WebKitUserScript* script : scripts) webkit_user_content_manager_add_script(manager, script);

    auto view = std::make_shared<View>();
    view->bridge = this;
    view->id = nextView_++;
    view->label = label;
    g_signal_connect(manager, "script-message-with-reply-received::velmoBridge", G_CALLBACK(&Bridge::onMessage),
                     view.get());
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, kBridgeHandlerName, nullptr);
    pendingViews_[WEBKIT_USER_CONTENT_MANAGER(g_object_ref(manager))] = view;
    return manager;
}

void Bridge::attach(WebKitWebView* webView, WebKitUserContentManager* manager) {
    auto it = pendingViews_.find(manager);
    if (it == pendingViews_.end()) return;
    std::shared_ptr<View> view = it->second;
    pendingViews_.erase(it);
    view->webView = webView;
    views_[view->id] = view;
    // The manager lives as long as the view; the handler's data goes with the view.
    g_object_set_data_full(G_OBJECT(webView), "velmo-content-manager", manager, g_object_unref);
    g_signal_connect(webView, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, View* v) {
                         if (event == WEBKIT_LOAD_COMMITTED) v->bridge->newDocument(*v);
                     }),
                     view.get());
    g_signal_connect(webView, "destroy", G_CALLBACK(+[](GtkWidget*, View* v) { v->bridge->dropView(*v); }),
                     view.get());
}

void Bridge::newDocument(View& view) {
    // The page was replaced: its pending calls and channels are dropped; late answers go nowhere.
    ++view.generation;
    view.pending.clear();
    view.refused.clear();
    channels_.dropView(view.id);
}

void Bridge::dropView(View& view) {
    std::uint64_t id = view.id;
    newDocument(view);
    resources_.closeView(id);
    if (view.webView) {
        g_signal_handlers_disconnect_by_data(view.webView, &view);
        WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view.webView);
        if (manager) g_signal_handlers_disconnect_by_data(manager, &view);
    }
    views_.erase(id);  // `view` is gone from here on
}

gboolean Bridge::onMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, View* view) {
    view->bridge->handle(*view, value, reply);
    return TRUE;
}

void Bridge::handle(View& view, JSCValue* value, WebKitScriptMessageReply* reply) {
    std::optional<BridgeMessage> message;
    if (jsc_value_is_string(value)) {
        char* text = jsc_value_to_string(value);
        message = parseBridgeMessage(text);
        g_free(text);
    }
    auto pending = std::make_unique<Pending>(reply, jsc_value_get_context(value));
    if (!message || !bridgeKeyMatches(message->key) || !view.webView) {
        if (view.refused.size() >= kMaxRefused) view.refused.erase(view.refused.begin());
        view.refused.push_back(std::move(pending));
        return;
    }
    std::uint64_t replyId = view.nextReply++;
    view.pending[replyId] = std::move(pending);
    std::uint64_t viewId = view.id;
    unsigned generation = view.generation;
    auto deliver = [this, viewId, generation, replyId](std::string text) {
        postToMainThread([this, viewId, generation, replyId, text = std::move(text)] {
            answer(viewId, generation, replyId, text);
        });
    };

    ChannelScope scope{view.id, message->document};
    if (message->pull) {
        channels_.pull(scope, *message->pull, deliver);
        return;
    }

    const char* uri = webkit_web_view_get_uri(view.webView);
    CommandCall call;
    call.command = message->command;
    call.payload = std::move(message->payload);
    call.caller = Caller{view.label, effectiveOrigin(uri ? originOf(uri) : std::string(), message->frameOrigin),
                         view.id};
    call.resources = &resources_;
    for (std::uint64_t id : message->channels) call.channels[id] = channels_.open(scope, id);

    Executor executor{
        [](std::function<void()> job) { job(); },  // already on the main thread
        [](std::function<void()> job) { runtime().post(std::move(job)); },
    };
    ShellCommands shellCommands = [this](const CommandCall& c) { return shell_.runShellCommand(c); };
    dispatchCommand(std::move(call), shell_.context().config.acl, registry_, shellCommands, executor,
                    [deliver](CommandResult result) { deliver(answerText(result)); });
}

void Bridge::answer(std::uint64_t viewId, unsigned generation, std::uint64_t replyId, const std::string& text) {
    auto it = views_.find(viewId);
    if (it == views_.end() || it->second->generation != generation) return;
    View& view = *it->second;
    auto found = view.pending.find(replyId);
    if (found == view.pending.end()) return;
    std::unique_ptr<Pending> pending = std::move(found->second);
    view.pending.erase(found);
    pending->send(text);
}

}  // namespace velmo::platform
