#pragma once

#include <string>
#include <string_view>

#include "core/config/app_config.h"

namespace velmo {

// "main" matches exactly; a pattern ending in "*" matches every label with that prefix.
bool windowPatternMatches(std::string_view pattern, std::string_view label);

// A family command ("family|command") may run for the page when no denial matches and at least
// one grant names it for the calling window and the page's origin.
bool commandAllowed(const AccessControlList& acl, std::string_view command, std::string_view windowLabel,
                    std::string_view origin);

// The origin the access check sees: the one the web view has committed, and only when the shell's
// own page script saw the same origin in the calling frame (a subframe of another site, or a page
// that is being replaced, gets none).
std::string effectiveOrigin(std::string_view viewOrigin, std::string_view frameOrigin);

std::string notAllowedText(std::string_view command);
std::string notFoundText(std::string_view command);

}  // namespace velmo
