#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/updater/http_client.h"

namespace velmo {

// libcurl over HTTPS only, redirects included; server certificates checked against the system's
// store, or against `caFile` alone (test builds).
std::unique_ptr<HttpClient> makeCurlHttpClient(std::optional<std::string> caFile = std::nullopt);

}  // namespace velmo
