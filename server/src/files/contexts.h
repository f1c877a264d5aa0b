#pragma once

#include <string>
#include <string_view>

namespace velmo::files {

// What an uploaded file is for, as the client names it; "ticket" when it names nothing. Anything else
// is refused with a 400.
std::string upload_context(std::string_view sent);

}  // namespace velmo::files
