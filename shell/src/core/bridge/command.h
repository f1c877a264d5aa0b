#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/bridge/channels.h"
#include "core/bridge/resources.h"

namespace velmo {

// Who sent a command: the window and web view that hold the calling page, and the page's origin
// as the shell itself determined it.
struct Caller {
    std::string windowLabel;
    std::string origin;
    std::uint64_t view = 0;
};

// The answer of a command: a JSON value, or an error text (the page's promise rejects with it).
struct CommandResult {
    bool ok = true;
    nlohmann::json value;
    std::string error;
    bool answered = true;  // false: the page's promise never settles (the process is going away)

    static CommandResult success(nlohmann::json value = nullptr) {
        return {true, std::move(value), {}, true};
    }
    static CommandResult failure(std::string text) { return {false, nullptr, std::move(text), true}; }
    static CommandResult never() { return {true, nullptr, {}, false}; }
};

struct CommandCall {
    std::string command;
    nlohmann::json payload = nlohmann::json::object();
    Caller caller;
    ResourceTable* resources = nullptr;
    // The channels the page passed, by id; the bridge ends each after the command has answered.
    std::map<std::uint64_t, std::shared_ptr<Channel>> channels;

    // The channel named by the payload field `name` ({"__channel": id}), or none.
    std::shared_ptr<Channel> channel(std::string_view name) const;
};

// Update transfers get a thread of their own so that a stalled one never holds up the runtime.
enum class RunOn { MainThread, Runtime, UpdateThread };

struct Command {
    RunOn runOn = RunOn::MainThread;
    std::function<CommandResult(CommandCall&)> run;
};

// The family commands served by the facilities ("family|command" → handler).
class CommandRegistry {
  public:
    void add(std::string name, Command command);
    const Command* find(std::string_view name) const;
    std::vector<std::string> names() const;

  private:
    std::map<std::string, Command, std::less<>> commands_;
};

// Where a command runs: quick ones on the main thread, long ones on the runtime, update transfers
// on the updater's thread.
struct Executor {
    std::function<void(std::function<void()>)> mainThread;
    std::function<void(std::function<void()>)> runtime;
    std::function<void(std::function<void()>)> updateThread;
};

using Responder = std::function<void(CommandResult)>;
// The shell's own commands (without a family, e.g. print_current); never tested by the list.
using ShellCommands = std::function<CommandResult(const CommandCall&)>;

struct AccessControlList;

// Runs one call: family commands are tested against the list, then run where they belong; the
// call's channels end before `respond` is called with the answer.
void dispatchCommand(CommandCall call, const AccessControlList& acl, const CommandRegistry& registry,
                     const ShellCommands& shellCommands, const Executor& executor, const Responder& respond);

// The integer field `name` of a payload, if present and of that kind.
std::optional<std::uint32_t> payloadRid(const nlohmann::json& payload, std::string_view name);

}  // namespace velmo
