/*
 * Takes a page's command call to its handler and passes back the answer. dispatchCommand sends
 * names without "|" to the shell's own commands on the main thread; the others must pass the
 * access list and be registered before they are queued on the executor that their entry names.
 * Refused and unknown family commands are finished at once on the calling thread. Handlers use
 * CommandCall::channel and payloadRid to read typed arguments from the payload.
 */
#include <exception>

#include "core/bridge/acl.h"
#include "core/bridge/command.h"
#include "core/bridge/message.h"

namespace velmo {

// A payload that is no object, a missing field, a value that is no channel reference and an
// unknown id all give null, so handlers must check the result.
std::shared_ptr<Channel> CommandCall::channel(std::string_view name) const {
    if (!payload.is_object()) return nullptr;
    auto it = payload.find(name);
    if (it == payload.end()) return nullptr;
    auto id = channelRef(*it);
    if (!id) return nullptr;
    auto found = channels.find(*id);
    return found == channels.end() ? nullptr : found->second;
}

void CommandRegistry::add(std::string name, Command command) {
    // Adding a name again replaces the earlier command.
    commands_[std::move(name)] = std::move(command);
}

// The pointer refers to the map's own element and stays valid when other commands are added.
const Command* CommandRegistry::find(std::string_view name) const {
    auto it = commands_.find(name);
    return it == commands_.end() ? nullptr : &it->second;
}

std::vector<std::string> CommandRegistry::names() const {
    std::vector<std::string> out;
    for (auto& [name, _] : commands_) out.push_back(name);
    return out;
}

std::optional<std::uint32_t> payloadRid(const nlohmann::json& payload, std::string_view name) {
    if (!payload.is_object()) return std::nullopt;
    auto it = payload.find(name);
    // Floating-point numbers such as 1.0 are refused along with negative ones. Checking the range
    // in 64 bits keeps 4294967296 from being narrowed to 0.
    if (it == payload.end() || !it->is_number_integer() || it->get<std::int64_t>() < 0 ||
        it->get<std::int64_t>() > UINT32_MAX)
        return std::nullopt;
    return it->get<std::uint32_t>();
}

namespace {

CommandResult runGuarded(const std::function<CommandResult(CommandCall&)>& run, CommandCall& call) {
    try {
        return run(call);
    } catch (const std::exception& e) {
        // An exception becomes an ordinary failure, so finish still ends the channels and the page
        // gets its answer.
        return CommandResult::failure(e.what());
    }
}

void finish(CommandCall& call, const Responder& respond, CommandResult result) {
    for (auto& [_, channel] : call.channels) channel->end();
    // An unanswered result skips the responder, but its channels have been ended all the same.
    if (result.answered) respond(std::move(result));
}

}  // namespace

void dispatchCommand(CommandCall call, const AccessControlList& acl, const CommandRegistry& registry,
                     const ShellCommands& shellCommands, const Executor& executor, const Responder& respond) {
    if (call.command.find('|') == std::string::npos) {
        // The job runs after this function may have returned, and std::function needs a copyable
        // target, so the call moves into shared ownership. From here on only the shared object may
        // be used.
        auto shared = std::make_shared<CommandCall>(std::move(call));
        executor.mainThread([shared, shellCommands, respond] {
            CommandResult result = shellCommands ? shellCommands(*shared)
                                                 : CommandResult::failure(notFoundText(shared->command));
            finish(*shared, respond, std::move(result));
        });
        return;
    }
    // Tested before the lookup, so a name without a grant gets the same refusal whether or not it
    // is registered.
    if (!commandAllowed(acl, call.command, call.caller.windowLabel, call.caller.origin)) {
        finish(call, respond, CommandResult::failure(notAllowedText(call.command)));
        return;
    }
    const Command* command = registry.find(call.command);
    if (!command) {
        finish(call, respond, CommandResult::failure(notFoundText(call.command)));
        return;
    }
    auto shared = std::make_shared<CommandCall>(std::move(call));
    // Copies the handler into the job, which therefore does not depend on the registry's entry
    // when it runs later.
    auto job = [shared, run = command->run, respond] { finish(*shared, respond, runGuarded(run, *shared)); };
    switch (command->runOn) {
        case RunOn::Runtime:
            executor.runtime(std::move(job));
            break;
        case RunOn::UpdateThread:
            executor.updateThread(std::move(job));
            break;
        case RunOn::MainThread:
            executor.mainThread(std::move(job));
            break;
    }
}

}  // namespace velmo
