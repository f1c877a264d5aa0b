#pragma once

#include <string_view>

namespace velmo::http {

// Content type of a file of the web export by its extension; "application/octet-stream" when unknown.
std::string_view content_type_for(std::string_view file_name);

}  // namespace velmo::http
