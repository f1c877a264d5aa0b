/*
 * Creates the key on first use as 64 hex digits from 32 random bytes and checks candidates against
 * it.
 */
#include "core/bridge/bridge_key.h"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace velmo {

const std::string& bridgeKey() {
    // Initialisation of a local static is thread-safe, and if it throws, the next call tries
    // again.
    static const std::string key = [] {
        if (sodium_init() < 0) throw std::runtime_error("the random source could not be initialised");
        std::array<unsigned char, 32> bytes{};
        randombytes_buf(bytes.data(), bytes.size());
        // sodium_bin2hex also writes a closing NUL, hence the extra character that pop_back
        // removes.
        std::string hex(bytes.size() * 2 + 1, '\0');
        sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
        hex.pop_back();
        return hex;
    }();
    return key;
}

bool bridgeKeyMatches(std::string_view candidate) {
    const std::string& key = bridgeKey();
    // The sizes must agree first, because sodium_memcmp reads key.size() bytes from both sides.
    return candidate.size() == key.size() && sodium_memcmp(candidate.data(), key.data(), key.size()) == 0;
}

}  // namespace velmo
