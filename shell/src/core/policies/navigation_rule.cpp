#include "core/policies/navigation_rule.h"

#include "core/config/app_origin.h"
#include "core/url/url.h"

namespace velmo {

std::optional<std::string> signInReturnAddress(std::string_view url, std::string_view publicWebHost) {
    auto parsed = parseUrl(url);
    if (!parsed || !parsed->host || *parsed->host != publicWebHost) return std::nullopt;
    std::string_view path = parsed->path;
    while (path.ends_with('/')) path.remove_suffix(1);
    if (path != "/login") return std::nullopt;
    if (!parsed->query || parsed->query->find("state=") == std::string::npos) return std::nullopt;
    // The query goes on unchanged (still percent-encoded); the fragment stays behind.
    return std::string(kAppOrigin) + "/login/?" + *parsed->query;
}

}  // namespace velmo
