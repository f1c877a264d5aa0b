/*
 * Carries calls from pages to the shell's commands and brings the answers back. A page first sends
 * its message through a prompt, where onPrompt checks it, stores it and returns a ticket. Posting
 * that ticket reaches onMessage, which redeems it and passes the message to handle. handle parks
 * the reply under an id and starts a channel pull or a command, whose result returns to answer on
 * the main thread. Work in flight holds ids instead of View pointers, and the view's generation
 * ties each ticket and answer to one document.
 */
#include "platform/bridge.h"

#include <sodium.h>

#include <array>
#include <cstring>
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

    // Both objects are referenced because the answer usually comes after the signal handler has
    // returned.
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
    // Not reset for a new document, so a reply id is not used twice within a view.
    std::uint64_t nextReply = 1;
    std::map<std::uint64_t, std::unique_ptr<Pending>> pending;
};

// A message the view has sent through its prompt, waiting for its ticket to be posted.
struct Bridge::Ticket {
    // An id, because the view may be gone by the time the ticket is posted.
    std::uint64_t view = 0;
    unsigned generation = 0;
    BridgeMessage message;
};

namespace {

// Beyond this many refused replies, the oldest is released for each new one.
constexpr std::size_t kMaxRefused = 256;
// While this many tickets are unredeemed, onPrompt gives out no more.
constexpr std::size_t kMaxTickets = 4096;

std::string answerText(const CommandResult& result) {
    nlohmann::json out = result.ok ? nlohmann::json{{"ok", true}, {"v", result.value}}
                                   : nlohmann::json{{"ok", false}, {"e", result.error}};
    // Invalid UTF-8 in a result is replaced, where the default handler would throw.
    return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string newTicket() {
    // Unguessable, so a page cannot redeem another document's message.
    std::array<unsigned char, 16> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    // 16 bytes make 32 hex digits; sodium also writes a terminating zero, so the buffer has 33
    // characters and the last is popped.
    std::string hex(bytes.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
    hex.pop_back();
    return hex;
}

}  // namespace

Bridge::Bridge(Shell& shell) : shell_(shell) {}

Bridge::~Bridge() = default;

void Bridge::install(WebKitUserContentManager* manager) {
    std::string source = bridgeScript(bridgeKey());
    // The script runs in every frame before the page's own scripts, so the bridge is there when
    // they start.
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
    // Connected before the handler is registered, so that no message can arrive without a
    // receiver. The manager gets a bare pointer to this bridge, which must outlive its signals.
    g_signal_connect(manager, "script-message-with-reply-received::velmoBridge",
                     G_CALLBACK(&Bridge::onMessage), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, kBridgeHandlerName,
                                                                           nullptr);
}

void Bridge::attach(WebKitWebView* webView, const std::string& label) {
    auto view = std::make_shared<View>();
    view->bridge = this;
    view->id = nextView_++;
    view->label = label;
    view->webView = webView;
    // The map keeps the view alive, while the signal handlers below hold only its raw pointer;
    // dropView must disconnect them before it erases the entry.
    views_[view->id] = view;
    g_signal_connect(webView, "script-dialog", G_CALLBACK(&Bridge::onPrompt), view.get());
    // Only a commit replaces the document. A load that has merely started can still fail and leave
    // the old page, with its pending calls, in place.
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
    channels_.dropView(view.id);
}

void Bridge::dropView(View& view) {
    // Copied because the final erase destroys the view that holds it.
    std::uint64_t id = view.id;
    newDocument(view);
    resources_.closeView(id);
    if (view.webView) g_signal_handlers_disconnect_by_data(view.webView, &view);
    for (auto it = tickets_.begin(); it != tickets_.end();)
        it = it->second->view == id ? tickets_.erase(it) : std::next(it);
    views_.erase(id);  // `view` is gone from here on
}

// TRUE tells WebKit the dialog has been dealt with, so nothing is shown to the user; FALSE leaves
// it to the default handling.
gboolean Bridge::onPrompt(WebKitWebView*, WebKitScriptDialog* dialog, View* view) {
    if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_PROMPT) return FALSE;
    const char* kind = webkit_script_dialog_get_message(dialog);
    if (!kind) return FALSE;
    if (std::strcmp(kind, kBridgeHelloPrompt) == 0) {
        webkit_script_dialog_prompt_set_text(dialog, view->label.c_str());
        return TRUE;
    }
    if (std::strcmp(kind, kBridgeTicketPrompt) != 0) return FALSE;  // the page's own prompt
    const char* text = webkit_script_dialog_prompt_get_default_text(dialog);
    auto message = parseBridgeMessage(text ? text : "");
    Bridge& bridge = *view->bridge;
    // A malformed message, a wrong key and a full ticket table get the same empty answer, so the
    // page cannot tell them apart.
    if (!message || !bridgeKeyMatches(message->key) || bridge.tickets_.size() >= kMaxTickets) {
        webkit_script_dialog_prompt_set_text(dialog, "");  // not executed
        return TRUE;
    }
    std::string ticket = newTicket();
    bridge.tickets_[ticket] =
        std::make_unique<Ticket>(Ticket{view->id, view->generation, std::move(*message)});
    webkit_script_dialog_prompt_set_text(dialog, ticket.c_str());
    return TRUE;
}

gboolean Bridge::onMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           Bridge* bridge) {
    std::unique_ptr<Ticket> ticket;
    if (jsc_value_is_string(value)) {
        char* text = jsc_value_to_string(value);
        auto it = bridge->tickets_.find(text);
        if (it != bridge->tickets_.end()) {
            // Redeeming removes the ticket, so posting the same text a second time finds nothing.
            ticket = std::move(it->second);
            bridge->tickets_.erase(it);
        }
        g_free(text);
    }
    auto view = ticket ? bridge->views_.find(ticket->view) : bridge->views_.end();
    // A ticket taken at generation 3 is refused once a new page has committed and the view is at
    // 4.
    if (!ticket || view == bridge->views_.end() || view->second->generation != ticket->generation) {
        // Not a ticket this shell gave out (or its page is gone): never executed, never answered.
        if (bridge->refused_.size() >= kMaxRefused) bridge->refused_.erase(bridge->refused_.begin());
        // The reply is held so that it is not released unanswered straight away.
        bridge->refused_.push_back(std::make_unique<Pending>(reply, jsc_value_get_context(value)));
        return TRUE;
    }
    bridge->handle(*view->second, std::move(ticket->message), reply, value);
    return TRUE;
}

void Bridge::handle(View& view, BridgeMessage message, WebKitScriptMessageReply* reply, JSCValue* value) {
    std::uint64_t replyId = view.nextReply++;
    // Stored before anything is started, so that answer finds it however soon the result comes.
    view.pending[replyId] = std::make_unique<Pending>(reply, jsc_value_get_context(value));
    std::uint64_t viewId = view.id;
    unsigned generation = view.generation;
    // May be called on another thread and after the view has closed, so it captures ids and leaves
    // the lookup to the main thread. The bridge itself must still exist then.
    auto deliver = [this, viewId, generation, replyId](std::string text) {
        postToMainThread([this, viewId, generation, replyId, text = std::move(text)] {
            answer(viewId, generation, replyId, text);
        });
    };

    ChannelScope scope{view.id, message.document};
    // A pull asks for channel data and names no command, so it skips dispatchCommand; its text
    // goes back through the same deliver.
    if (message.pull) {
        channels_.pull(scope, *message.pull, deliver);
        return;
    }

    const char* uri = webkit_web_view_get_uri(view.webView);
    CommandCall call;
    call.command = message.command;
    call.payload = std::move(message.payload);
    call.caller = Caller{view.label,
                         effectiveOrigin(uri ? originOf(uri) : std::string(), message.frameOrigin), view.id};
    call.resources = &resources_;
    // Channels are opened before the dispatch, so the command finds each id from the message
    // already in the call.
    for (std::uint64_t id : message.channels) call.channels[id] = channels_.open(scope, id);

    // Jobs run in place, on the runtime's workers or on the update thread, which keeps update work
    // off those workers.
    Executor executor{
        [](const std::function<void()>& job) { job(); },  // already on the main thread
        [](std::function<void()> job) { runtime().post(std::move(job)); },
        [](std::function<void()> job) { updateThread().post(std::move(job)); },
    };
    ShellCommands shellCommands = [this](const CommandCall& c) { return shell_.runShellCommand(c); };
    dispatchCommand(std::move(call), shell_.context().config.acl, registry_, shellCommands, executor,
                    [deliver](const CommandResult& result) { deliver(answerText(result)); });
}

// Does nothing if the view has closed, its document has changed or the reply has already been
// taken, so late and repeated results are harmless.
void Bridge::answer(std::uint64_t viewId, unsigned generation, std::uint64_t replyId,
                    const std::string& text) {
    auto it = views_.find(viewId);
    if (it == views_.end() || it->second->generation != generation) return;
    View& view = *it->second;
    auto found = view.pending.find(replyId);
    if (found == view.pending.end()) return;
    // Taken out of the map before sending, so one reply id is answered at most once.
    std::unique_ptr<Pending> pending = std::move(found->second);
    view.pending.erase(found);
    pending->send(text);
}

}  // namespace velmo::platform
