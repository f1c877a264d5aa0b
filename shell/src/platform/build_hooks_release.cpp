#include "platform/build_hooks.h"

namespace velmo::platform {

void installBuildHooks(Shell&) {}

}  // namespace velmo::platform
