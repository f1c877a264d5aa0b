#pragma once

namespace velmo::platform {

class Shell;

// What a particular executable adds to every window once the shared web view parts exist: the
// shipped program adds nothing; the test build adds its page reporter.
void installBuildHooks(Shell& shell);

}  // namespace velmo::platform
