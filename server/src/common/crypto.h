#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace velmo {

// Calls sodium_init once; every other function here assumes it ran.
void init_crypto();

std::string random_bytes(std::size_t count);

// A random value safe to hand out as a bearer secret or an identifier (base64url, no padding).
std::string random_token(std::size_t bytes = 32);

// A random (version 4) UUID in its usual lower-case text form: ids of rows the server creates.
std::string new_uuid();

std::string sha256_hex(std::string_view data);

std::string hmac_sha256(std::string_view key, std::string_view data);

bool constant_time_equal(std::string_view a, std::string_view b);

// Reads the secret kept in `path`, or creates it (random, mode 0600) on first use.
std::string load_or_create_secret(const std::filesystem::path& path, std::size_t bytes = 32);

}  // namespace velmo
