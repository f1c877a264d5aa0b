#pragma once

namespace velmo {
struct AppConfig;
}

namespace velmo::platform {

class Shell;

// What a particular executable adds to every window once the shared web view parts exist: the
// shipped program adds nothing; the test build adds its page reporter and observers.
void installBuildHooks(Shell& shell);

// Changes a particular executable makes to the fixed configuration while the context is built: none
// in the shipped program; the test build points the updater at the test's feed and authority.
void adjustConfig(AppConfig& config);

}  // namespace velmo::platform
