/*
 * Wraps libsodium for random values, hashes, message authentication and a secret kept on disk.
 * random_bytes feeds the tokens, the UUIDs and a newly created secret, and the encoding helpers
 * turn raw bytes into text.
 */
#include "common/crypto.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "common/encoding.h"

namespace velmo {

void init_crypto() {
    // sodium_init returns 1 when it has already run, so only a negative result is a failure.
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

std::string random_bytes(std::size_t count) {
    std::string out(count, '\0');
    randombytes_buf(out.data(), out.size());
    return out;
}

std::string random_token(std::size_t bytes) { return base64url_encode(random_bytes(bytes)); }

std::string new_uuid() {
    std::string bytes = random_bytes(16);
    // The high half of byte 6 holds the version, 4, and the top two bits of byte 8 the variant,
    // binary 10; the other 122 bits stay random.
    bytes[6] = static_cast<char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<char>((bytes[8] & 0x3f) | 0x80);
    const std::string hex = hex_encode(bytes);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20);
}

std::string sha256_hex(std::string_view data) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    return hex_encode(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

std::string hmac_sha256(std::string_view key, std::string_view data) {
    // The multi-part calls are used because init accepts a key of any length. The result is 32 raw
    // bytes, not text.
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    std::string mac(crypto_auth_hmacsha256_BYTES, '\0');
    crypto_auth_hmacsha256_final(&state, reinterpret_cast<unsigned char*>(mac.data()));
    return mac;
}

bool constant_time_equal(std::string_view a, std::string_view b) {
    // Sizes are compared first because sodium_memcmp reads a.size() bytes from both sides.
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string load_or_create_secret(const std::filesystem::path& path, std::size_t bytes) {
    if (std::filesystem::exists(path)) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string hex(trim(text.str()));
        std::string secret(hex.size() / 2, '\0');
        size_t len = 0;
        // At least 64 digits, or 32 bytes, are required. An odd digit or a stray character makes
        // the decoding fail, and the file is then reported rather than replaced.
        if (hex.size() < 64 || sodium_hex2bin(reinterpret_cast<unsigned char*>(secret.data()), secret.size(),
                                              hex.data(), hex.size(), nullptr, &len, nullptr) != 0) {
            throw std::runtime_error("the secret file " + path.string() + " is damaged");
        }
        secret.resize(len);
        return secret;
    }
    std::string secret = random_bytes(bytes);
    const std::string text = hex_encode(secret) + "\n";
    // O_EXCL makes this fail if the file has appeared since the check above, so an existing secret
    // is not overwritten.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) throw std::runtime_error("cannot create the secret file " + path.string());
    // A short write counts as failure, and fsync comes before the secret is returned, so no caller
    // uses one that was not flushed.
    const bool ok =
        ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) throw std::runtime_error("cannot write the secret file " + path.string());
    return secret;
}

}  // namespace velmo
