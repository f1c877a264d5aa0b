/*
 * Hashes and checks passwords with libsodium and decides whether a new one is acceptable. The salt
 * and cost settings travel inside the hash string, so checking needs nothing else.
 */
#include "accounts/passwords.h"

#include <sodium.h>

#include <array>
#include <stdexcept>

#include "common/encoding.h"

namespace velmo::accounts {

std::string hash_password(std::string_view password) {
    std::string out(crypto_pwhash_STRBYTES, '\0');
    if (crypto_pwhash_str_alg(out.data(), password.data(), password.size(),
                              crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                              crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw std::runtime_error("password hashing ran out of memory");
    }
    // The buffer has the maximum size, so the zero bytes after the hash are cut off.
    out.resize(out.find('\0'));
    return out;
}

bool verify_password(std::string_view hash, std::string_view password) {
    // An empty hash means no password is set. The size limit leaves room for the terminating zero.
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
    const std::string stored(hash);
    return crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
}

std::optional<std::string> weak_password_reason(std::string_view password, std::string_view login) {
    const std::size_t length = utf8_length(password);
    if (length < 6) return "too_short";
    // Bytes, not characters: the limit every client states is 72 bytes in UTF-8.
    if (password.size() > 72) return "too_long";
    static constexpr std::array<std::string_view, 24> common{
        "123456",   "1234567",   "12345678",  "123456789",  "1234567890", "111111",   "000000",   "654321",
        "password", "qwerty",    "qwerty123", "qwertyuiop", "abc123",     "123123",   "666666",   "121212",
        "iloveyou", "password1", "йцукен",    "пароль",     "1q2w3e",     "1q2w3e4r", "zaq12wsx", "velmo123"};
    const std::string lowered = to_lower_ascii(password);
    for (auto word : common) {
        if (lowered == word) return "too_common";
    }
    const std::string login_lower = to_lower_ascii(trim(login));
    const std::string local = login_lower.substr(0, login_lower.find('@'));
    if ((!login_lower.empty() && lowered.find(login_lower) != std::string::npos) ||
        (local.size() >= 4 && lowered.find(local) != std::string::npos)) {
        return "contains_login";
    }
    return std::nullopt;
}

}  // namespace velmo::accounts
