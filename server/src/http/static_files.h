#pragma once

#include <filesystem>
#include <optional>

#include "http/message.h"

namespace velmo::http {

// Serves the web export the way the desktop shell's app scheme resolves it: the exact file, the file +
// ".html", the folder's "index.html", else the root "index.html" (the redirect page to the cabinet).
class StaticFiles {
  public:
    explicit StaticFiles(std::filesystem::path root);

    // The file a request path resolves to, or nothing when the path is unsafe or nothing matches.
    std::optional<std::filesystem::path> resolve(std::string_view request_path) const;

    // GET or HEAD of a page or asset; nothing for other methods.
    std::optional<Response> serve(const Request& request) const;

  private:
    std::filesystem::path root_;
};

}  // namespace velmo::http
