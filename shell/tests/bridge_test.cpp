#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <vector>

#include "core/bridge/acl.h"
#include "core/bridge/bridge_key.h"
#include "core/bridge/command.h"
#include "core/bridge/message.h"
#include "core/bridge/page_scripts.h"
#include "core/config/app_config.h"
#include "core/config/build_settings.h"

namespace velmo {
namespace {

TEST(BridgeMessage, ParsesCallsAndPullsAndRejectsTheRest) {
    // A call carries an id, a command, channel numbers and a payload, while a pull carries just a
    // number under "pull". The `pull` member stays empty for a call, and that tells the two kinds
    // apart.
    auto call = parseBridgeMessage(
        R"({"k":"K","d":"doc1","t":true,"o":"app://localhost","i":3,"c":"updater|check","ch":[1,2],"p":{"a":1}})");
    ASSERT_TRUE(call);
    EXPECT_EQ(call->key, "K");
    EXPECT_EQ(call->command, "updater|check");
    EXPECT_EQ(call->id, 3u);
    EXPECT_EQ(call->channels, (std::vector<std::uint64_t>{1, 2}));
    EXPECT_EQ(call->payload["a"], 1);
    EXPECT_FALSE(call->pull);

    auto pull = parseBridgeMessage(R"({"k":"K","d":"doc1","t":false,"o":"null","pull":4})");
    // Two steps: the message was parsed, and its optional pull number is set.
    ASSERT_TRUE(pull && pull->pull);
    EXPECT_EQ(*pull->pull, 4u);
    EXPECT_FALSE(pull->topFrame);

    // Malformed input gives an empty result instead of an exception. The object cases carry one
    // wrong or missing field each, so a single lax check would let one through.
    for (const char* bad : {
             "",
             "not json",
             "[]",
             R"({"d":"x","t":true,"o":"","i":1,"c":"a"})",                     // no key
             R"({"k":"K","d":"x","t":"yes","o":"","i":1,"c":"a"})",            // frame flag not a boolean
             R"({"k":"K","d":"x","t":true,"o":"","i":-1,"c":"a"})",            // negative id
             R"({"k":"K","d":"x","t":true,"o":"","i":1,"c":"a","ch":["1"]})",  // channel not a number
             R"({"k":"K","d":"x","t":true,"o":"","pull":"1"})",
         }) {
        EXPECT_FALSE(parseBridgeMessage(bad)) << bad;
    }
}

TEST(BridgeKey, IsRandomHexAndComparedExactly) {
    const std::string& key = bridgeKey();
    // 64 hex digits stand for 32 bytes.
    EXPECT_EQ(key.size(), 64u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_TRUE(bridgeKeyMatches(key));
    EXPECT_FALSE(bridgeKeyMatches(key.substr(1)));
    std::string other = key;
    // Picks a letter that surely differs from the present one, so the key keeps its length and is
    // wrong in a single place.
    other[10] = other[10] == 'a' ? 'b' : 'a';
    EXPECT_FALSE(bridgeKeyMatches(other));
    EXPECT_FALSE(bridgeKeyMatches(""));
}

TEST(BridgeScript, KeepsTheKeyOutOfEveryFunctionThePageCanReach) {
    std::string script = bridgeScript("0123abcd");
    EXPECT_NE(script.find("var KEY = \"0123abcd\";"), std::string::npos);
    // The key is dropped once the message head is built.
    EXPECT_NE(script.find("KEY = null;"), std::string::npos);
    // The "<" is written as \x3c because a literal "</script>" would end the script element in the
    // middle of the string.
    EXPECT_EQ(jsStringLiteral("a\"</script>\n"), R"("a\"\x3c/script>\n")");
    size_t invoke = script.find("function invoke(");
    ASSERT_NE(invoke, std::string::npos);
    // Neither the name KEY from invoke onwards nor the value after the clearing may occur, so
    // functions defined there have nothing to read the key from.
    EXPECT_EQ(script.find("KEY", invoke), std::string::npos);
    EXPECT_EQ(script.find("0123abcd", script.find("KEY = null;")), std::string::npos);
}

// Runs main-thread jobs at once and keeps runtime and updater jobs until the test lets them run.
struct ManualExecutor {
    std::deque<std::function<void()>> runtimeJobs;
    std::deque<std::function<void()>> updateJobs;
    int mainJobs = 0;
    // The lambdas hold `this`, so this object must outlive the Executor made from it.
    Executor executor() {
        return {[this](const std::function<void()>& job) {
                    ++mainJobs;
                    job();
                },
                [this](std::function<void()> job) { runtimeJobs.push_back(std::move(job)); },
                [this](std::function<void()> job) { updateJobs.push_back(std::move(job)); }};
    }
    // Empties the runtime queue first, then the updater's. A job is taken off its queue before it
    // runs, so it may queue further jobs. A runtime job queued by an updater job would wait for
    // the next drain.
    void drain() {
        for (auto* jobs : {&runtimeJobs, &updateJobs}) {
            while (!jobs->empty()) {
                auto job = std::move(jobs->front());
                jobs->pop_front();
                job();
            }
        }
    }
};

// Googletest builds this fixture anew for each TEST_F, so the queues, answers and shell calls
// start empty. Within one test they pile up, which is why the loops below clear `answers`.
struct Dispatch : ::testing::Test {
    AccessControlList acl = makeAppConfig(buildSettings()).acl;
    CommandRegistry registry;
    ResourceTable resources;
    ChannelHub hub;
    ManualExecutor manual;
    std::vector<std::string> shellCalls;
    std::vector<CommandResult> answers;

    void SetUp() override {
        // Returns the caller's window label, so the answer shows that the caller's data reached
        // the handler. The channel is optional: calls without an "onEvent" argument skip the
        // messages.
        registry.add("updater|check", {RunOn::UpdateThread, [](CommandCall& call) {
                                           auto channel = call.channel("onEvent");
                                           if (channel) {
                                               channel->send(R"({"event":"Started"})");
                                               channel->send(R"({"event":"Finished"})");
                                           }
                                           return CommandResult::success(call.caller.windowLabel);
                                       }});
        registry.add("app|version",
                     {RunOn::MainThread, [](CommandCall&) { return CommandResult::success("1.0.4"); }});
        // Must not run: the access list refuses this command, and a handler reached all the same
        // fails the test.
        registry.add("process|exit", {RunOn::MainThread, [](CommandCall&) -> CommandResult {
                                          ADD_FAILURE() << "exit ran";
                                          return CommandResult::success();
                                      }});
        // Throws to show that dispatch turns an exception into a failed answer carrying its text.
        registry.add("notification|notify", {RunOn::Runtime, [](CommandCall&) -> CommandResult {
                                                 throw std::runtime_error("boom");
                                             }});
    }

    // Builds a call as the bridge would and dispatches it. A command that goes to a queue has no
    // answer yet when this returns; the test must call drain first.
    void run(const std::string& command, const std::string& label, const std::string& origin,
             nlohmann::json payload = nlohmann::json::object(),
             std::map<std::uint64_t, std::shared_ptr<Channel>> ch = {}) {
        CommandCall call;
        call.command = command;
        call.payload = std::move(payload);
        call.caller = {label, origin, 1};
        call.resources = &resources;
        call.channels = std::move(ch);
        // The lambda after the registry stands for the shell's own commands. It notes who called
        // and serves just print_current; for other names it gives the not-found text.
        dispatchCommand(
            std::move(call), acl, registry,
            [this](const CommandCall& c) {
                shellCalls.push_back(c.command + "@" + c.caller.windowLabel);
                return c.command == "print_current" ? CommandResult::success()
                                                    : CommandResult::failure(notFoundText(c.command));
            },
            manual.executor(), [this](CommandResult r) { answers.push_back(std::move(r)); });
    }
};

TEST_F(Dispatch, AnswersEachCaseWithTheRightTextOnTheRightThread) {
    struct Case {
        const char* command;
        const char* label;
        const char* origin;
        bool ok;
        const char* text;  // error text, or the expected string value
        char where;        // 'm' main thread, 'r' runtime, 'u' the updater's thread
    };
    // A refusal is answered at once, without a queued job, even for a command that would run on
    // the updater's thread. The name "nothing" has no "plugin|" part and gets the not-found text,
    // while the unknown "foo|bar" is stopped by the list.
    for (auto c : std::initializer_list<Case>{
             {"updater|check", "document-7", "app://localhost", true, "document-7", 'u'},
             {"updater|check", "main", "https://evil.example", false,
              "Command updater|check not allowed by ACL", 'm'},
             {"process|exit", "main", "app://localhost", false, "Command process|exit not allowed by ACL",
              'm'},
             {"app|version", "main", "app://localhost", true, "1.0.4", 'm'},
             // Granted by the list but served by nobody here.
             {"app|name", "main", "app://localhost", false, "Command app|name not found", 'm'},
             {"foo|bar", "main", "app://localhost", false, "Command foo|bar not allowed by ACL", 'm'},
             {"nothing", "main", "app://localhost", false, "Command nothing not found", 'm'},
             {"notification|notify", "main", "app://localhost", false, "boom", 'r'},
         }) {
        answers.clear();
        run(c.command, c.label, c.origin);
        // Looked at before drain, which empties both queues. For 'm' both must be empty.
        EXPECT_EQ(manual.runtimeJobs.size(), c.where == 'r' ? 1u : 0u) << c.command;
        EXPECT_EQ(manual.updateJobs.size(), c.where == 'u' ? 1u : 0u) << c.command;
        manual.drain();
        ASSERT_EQ(answers.size(), 1u) << c.command;
        EXPECT_EQ(answers[0].ok, c.ok) << c.command;
        if (c.ok)
            EXPECT_EQ(answers[0].value, c.text) << c.command;
        else
            EXPECT_EQ(answers[0].error, c.text) << c.command;
    }
}

TEST_F(Dispatch, PrintCurrentIsNeverTestedByTheList) {
    // A foreign origin and an empty one succeed as well, although the same foreign origin is
    // refused for updater|check above.
    for (const char* origin : {"app://localhost", "https://evil.example", ""}) {
        answers.clear();
        run("print_current", "document-2", origin);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_TRUE(answers[0].ok) << origin;
    }
    EXPECT_EQ(shellCalls, (std::vector<std::string>{"print_current@document-2", "print_current@document-2",
                                                    "print_current@document-2"}));
}

TEST_F(Dispatch, ChannelMessagesArriveInOrderOnceAndEndBeforeTheAnswer) {
    std::vector<std::string> batches;
    ChannelScope scope{1, "doc"};
    // The pull comes before the channel is opened and before the command sends anything, so it has
    // to wait for the first message.
    hub.pull(scope, 5, [&](const std::string& batch) { batches.push_back(batch); });
    // The payload names channel 5 under "onEvent", and the map supplies the open channel of that
    // number. The handler finds it by the argument's name.
    run("updater|check", "main", "app://localhost", {{"onEvent", {{"__channel", 5}}}},
        {{5, hub.open(scope, 5)}});
    manual.drain();
    ASSERT_EQ(answers.size(), 1u);
    // The open pull took the first message; the rest wait for the next pull, end marker last.
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0], R"([{"m":{"event":"Started"}}])");
    // Answered at once, since a message and the end marker are already waiting; both come in one
    // batch.
    hub.pull(scope, 5, [&](const std::string& batch) { batches.push_back(batch); });
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[1], R"([{"m":{"event":"Finished"}},{"end":true}])");
    EXPECT_EQ(hub.size(), 0u);  // released after the end marker

    // A denied call still ends the channels it was given.
    auto denied = hub.open(scope, 6);
    // No handler runs here, so the end marker has to come from dispatch itself. Without it the
    // page would go on waiting on channel 6.
    run("process|exit", "main", "app://localhost", {{"onEvent", {{"__channel", 6}}}}, {{6, denied}});
    hub.pull(scope, 6, [&](const std::string& batch) { batches.push_back(batch); });
    EXPECT_EQ(batches.back(), R"([{"end":true}])");
}

TEST(ChannelHub, DropsThePagesChannelsAndLateMessages) {
    ChannelHub hub;
    std::vector<std::string> got;
    // Both channels have number 1; the view and the document keep them apart.
    auto channel = hub.open({1, "old"}, 1);
    auto other = hub.open({2, "doc"}, 1);
    hub.pull({1, "old"}, 1, [&](const std::string& b) { got.push_back(b); });
    // The waiting pull is dropped with the view: its callback must not run, even though the test
    // still holds the channel and sends on it.
    hub.dropView(1);
    channel->send(R"("late")");
    channel->end();
    EXPECT_TRUE(got.empty());
    // A new document of the same view gets a fresh channel, not the old one's messages.
    hub.pull({1, "new"}, 1, [&](const std::string& b) { got.push_back(b); });
    EXPECT_TRUE(got.empty());
    // View 2 was not dropped, so its channel of the same number still delivers.
    other->send("1");
    hub.pull({2, "doc"}, 1, [&](const std::string& b) { got.push_back(b); });
    EXPECT_EQ(got, (std::vector<std::string>{R"([{"m":1}])"}));
}

TEST(Resources, BelongToTheirViewUntilClosed) {
    ResourceTable table;
    struct Thing : Resource {};
    auto a = table.add(1, std::make_shared<Thing>());
    auto b = table.add(1, std::make_shared<Thing>());
    auto c = table.add(2, std::make_shared<Thing>());
    EXPECT_NE(a, b);
    EXPECT_TRUE(table.getAs<Thing>(1, a));
    EXPECT_FALSE(table.get(2, a));  // another view cannot reach it
    EXPECT_TRUE(table.close(1, a));
    // The first close removed the entry, so a second one reports failure.
    EXPECT_FALSE(table.close(1, a));
    // Takes what view 1 still holds, here `b`, and leaves view 2's `c` alone.
    table.closeView(1);
    EXPECT_FALSE(table.get(1, b));
    EXPECT_TRUE(table.get(2, c));
    EXPECT_EQ(invalidResourceText(9), "resource id 9 is invalid");
}

}  // namespace
}  // namespace velmo
