/*
 * Checks an upload's stated purpose against a fixed list; the match is exact, so "Chat" is
 * refused.
 */
#include "files/contexts.h"

#include <array>

#include "http/errors.h"

namespace velmo::files {

std::string upload_context(std::string_view sent) {
    static constexpr std::array<std::string_view, 6> known{"ticket",      "chat",   "documents",
                                                           "maintenance", "object", "profile"};
    // The resumable init passes an absent field as an empty string, which ends here.
    if (sent.empty()) return "ticket";
    for (const auto context : known) {
        if (sent == context) return std::string(context);
    }
    throw http::errors::invalid_field("context", "Некорректное назначение файла.");
}

}  // namespace velmo::files
