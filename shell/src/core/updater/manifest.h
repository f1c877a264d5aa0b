#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/semver.h"

namespace velmo {

struct PlatformEntry {
    std::string url;
    std::string signature;
    std::string target;  // the key it was found under; the plain target key for the top-level pair
};

// The release feed's latest.json.
// The json member's destructor may allocate while it flattens nested values; running out of
// memory there ends the program either way.
// NOLINTNEXTLINE(bugprone-exception-escape)
struct ReleaseManifest {
    SemVer version;
    std::string versionText;  // without the leading "v"s
    std::optional<std::string> notes;
    std::optional<std::string> pubDate;  // RFC 3339
    std::optional<std::map<std::string, PlatformEntry>> platforms;
    std::optional<std::string> url;        // used only without `platforms`
    std::optional<std::string> signature;  // used only without `platforms`
    nlohmann::json raw;
};

// Throws UpdateError with the reason the body is not a manifest.
ReleaseManifest parseReleaseManifest(std::string_view body);

// The archive of the first target key present in `platforms`, or the top-level `url` and
// `signature` without `platforms`. Throws UpdateError when there is none.
PlatformEntry chooseArchive(const ReleaseManifest& manifest, const std::vector<std::string>& targets);

// RFC 3339 date-time ("2025-04-01T10:00:00Z", "2025-04-01T10:00:00.5+03:00").
bool isRfc3339(std::string_view text);

}  // namespace velmo
