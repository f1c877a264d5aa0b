/*
 * Decides whether a page's command may run, given its window label and origin. commandAllowed
 * tests the denials and then the grants, both through entryMatches, which needs the command, the
 * origin rule and a window pattern to fit together. With no matching entry the answer is no.
 */
#include "core/bridge/acl.h"

#include <algorithm>

#include "core/config/app_origin.h"

namespace velmo {
namespace {

bool entryMatches(const AccessGrant& entry, std::string_view command, std::string_view label,
                  std::string_view origin) {
    if (std::find(entry.commands.begin(), entry.commands.end(), command) == entry.commands.end())
        return false;
    // The origin counts only for entries that carry this flag.
    if (entry.appOriginOnly && origin != kAppOrigin) return false;
    return std::any_of(entry.windows.begin(), entry.windows.end(),
                       [&](const std::string& pattern) { return windowPatternMatches(pattern, label); });
}

}  // namespace

bool windowPatternMatches(std::string_view pattern, std::string_view label) {
    if (!pattern.empty() && pattern.back() == '*') {
        // "main-*" becomes the prefix "main-" and accepts "main-2"; a lone "*" leaves an empty
        // prefix, which every label has.
        pattern.remove_suffix(1);
        return label.starts_with(pattern);
    }
    return pattern == label;
}

bool commandAllowed(const AccessControlList& acl, std::string_view command, std::string_view windowLabel,
                    std::string_view origin) {
    auto matches = [&](const AccessGrant& entry) {
        return entryMatches(entry, command, windowLabel, origin);
    };
    // Denials are tested first, so one match outweighs any number of grants.
    if (std::any_of(acl.denials.begin(), acl.denials.end(), matches)) return false;
    return std::any_of(acl.grants.begin(), acl.grants.end(), matches);
}

std::string effectiveOrigin(std::string_view viewOrigin, std::string_view frameOrigin) {
    if (viewOrigin.empty() || viewOrigin != frameOrigin) return {};
    return std::string(viewOrigin);
}

std::string notAllowedText(std::string_view command) {
    return "Command " + std::string(command) + " not allowed by ACL";
}

std::string notFoundText(std::string_view command) {
    return "Command " + std::string(command) + " not found";
}

}  // namespace velmo
