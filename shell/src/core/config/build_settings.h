#pragma once

#include <string_view>

namespace velmo {

// Values fixed when the program is built (CMake cache options with release defaults; local builds
// set local values). The shell reads no configuration file, option or environment variable.
struct BuildSettings {
    std::string_view version;
    std::string_view apiOrigin;      // the Service API origin the embedded web client calls
    std::string_view publicWebHost;  // host of the service's public web origin
    std::string_view updateFeedUrl;  // HTTPS URL of the latest release's latest.json
    std::string_view updatePubkey;   // base64 of the two-line Minisign public key file
};

const BuildSettings& buildSettings();

}  // namespace velmo
