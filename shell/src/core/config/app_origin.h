#pragma once

#include <string_view>

namespace velmo {

// The private origin under which the embedded web client is served.
inline constexpr std::string_view kAppScheme = "app";
inline constexpr std::string_view kAppOrigin = "app://localhost";

}  // namespace velmo
