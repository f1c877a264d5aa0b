#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmo {

// The main window's navigation rule: the answer of an outside sign-in provider lands on the public
// web origin's "/login" page with "state=" in the query; that navigation is cancelled and the same
// query is taken to the bundle's own sign-in page. Every other navigation is allowed.
//
// Returns the app address to go to when the navigation must be cancelled, nothing when it is allowed.
std::optional<std::string> signInReturnAddress(std::string_view url, std::string_view publicWebHost);

}  // namespace velmo
