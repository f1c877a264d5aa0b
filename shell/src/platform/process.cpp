#include "platform/process.h"

#include <spawn.h>

#include <cstdio>
#include <vector>

#include "core/updater/relaunch.h"

extern char** environ;

namespace velmo::platform {
namespace {

// Starts the program again: the one a bundle's Info.plist names, else the executable as started,
// with the same arguments.
bool startAgain() {
    RelaunchPlan plan = relaunchPlan(startedExecutable(), startedArguments());
    if (plan.program.empty()) return false;
    std::string program = plan.program.string();
    std::vector<char*> argv{program.data()};
    for (std::string& arg : plan.args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    return posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) == 0;
}

}  // namespace

Facility processFacility() {
    return {"process", [](Shell& shell) {
                Shell* self = &shell;
                shell.commands().add(
                    "process|restart",
                    {RunOn::MainThread, [self](CommandCall&) {
                         std::fflush(nullptr);
                         if (!startAgain())
                             return CommandResult::failure("the program could not be started again");
                         // The event loop ends, the windows close, the process exits with 0.
                         g_application_quit(G_APPLICATION(self->application()));
                         return CommandResult::never();
                     }});
                shell.commands().add("process|exit",
                                     {RunOn::MainThread, [self](CommandCall&) {
                                          g_application_quit(G_APPLICATION(self->application()));
                                          return CommandResult::success();
                                      }});
            }};
}

}  // namespace velmo::platform
