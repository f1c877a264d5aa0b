/*
 * Leaves the windows and the configuration untouched, since both hooks are empty.
 */
#include "platform/build_hooks.h"

namespace velmo::platform {

void installBuildHooks(Shell&) {}

void adjustConfig(AppConfig&) {}

}  // namespace velmo::platform
