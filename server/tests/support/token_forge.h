#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace velmo::test {

// The server's token secret as it keeps it in the data folder.
std::string read_secret(const std::filesystem::path& data_dir);

// A JSON web token with any header and payload, signed with `secret` (HMAC-SHA-256).
std::string sign_token(const nlohmann::json& header, const nlohmann::json& payload,
                       const std::string& secret);

// The payload of a token, decoded (no check).
nlohmann::json token_payload(const std::string& token);

}  // namespace velmo::test
