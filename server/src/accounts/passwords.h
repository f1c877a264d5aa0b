#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmo::accounts {

// argon2id hash in the self-describing string form (algorithm, parameters and salt included).
std::string hash_password(std::string_view password);
bool verify_password(std::string_view hash, std::string_view password);

// Why a new password is refused: "too_short", "too_long", "too_common" or "contains_login"; nothing when
// fine.
std::optional<std::string> weak_password_reason(std::string_view password, std::string_view login);

}  // namespace velmo::accounts
