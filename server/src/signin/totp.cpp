/*
 * Turns a shared secret into six-digit codes that change every 30 seconds, checks a code against
 * the clock, and writes the secret in the forms an authenticator application takes. totp_match()
 * calls totp_code() for neighbouring steps, and otpauth_address() passes the secret through
 * base32_upper(). Secrets are raw bytes here, so base32 text has to go through base32_decode()
 * first.
 */
#include "signin/totp.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>

#include "common/crypto.h"

namespace velmo::signin {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

// Works byte by byte: "@" is 0x40 and becomes "%40". Bytes are read as unsigned because isalnum()
// is undefined for negative values other than EOF.
std::string percent_encode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace

std::string base32_upper(std::string_view bytes) {
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (const unsigned char c : bytes) {
        buffer = (buffer << 8) | c;
        bits += 8;
        // Emits the oldest five pending bits at a time. The byte 0xFF gives 11111 ("7") and leaves
        // 111, which the last step pads with zeros to 11100 ("4").
        while (bits >= 5) {
            out += kAlphabet[(buffer >> (bits - 5)) & 31];
            bits -= 5;
        }
    }
    if (bits > 0) out += kAlphabet[(buffer << (5 - bits)) & 31];
    return out;
}

// Takes either letter case and stops at the first "=". Any other character outside the alphabet, a
// space included, gives nullopt; leftover bits that don't fill a byte are dropped.
std::optional<std::string> base32_decode(std::string_view text) {
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=') break;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        const auto index = kAlphabet.find(c);
        if (index == std::string_view::npos) return std::nullopt;
        buffer = (buffer << 5) | static_cast<unsigned>(index);
        bits += 5;
        if (bits >= 8) {
            out += static_cast<char>((buffer >> (bits - 8)) & 0xff);
            bits -= 8;
        }
    }
    return out;
}

std::string totp_code(std::string_view secret, std::int64_t step) {
    std::array<unsigned char, 8> counter{};
    auto value = static_cast<std::uint64_t>(step);
    for (int i = 7; i >= 0; --i) {
        counter[static_cast<std::size_t>(i)] = static_cast<unsigned char>(value & 0xff);
        value >>= 8;
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    HMAC(EVP_sha1(), secret.data(), static_cast<int>(secret.size()), counter.data(), counter.size(),
         digest.data(), &length);
    // The low four bits of the last byte pick an offset of 0 to 15, so the four bytes read end at
    // index 18 at most, inside SHA-1's 20. The 0x7f mask clears the top bit.
    const unsigned offset = digest[length - 1] & 0x0f;
    const std::uint32_t binary = (static_cast<std::uint32_t>(digest[offset] & 0x7f) << 24) |
                                 (static_cast<std::uint32_t>(digest[offset + 1]) << 16) |
                                 (static_cast<std::uint32_t>(digest[offset + 2]) << 8) |
                                 static_cast<std::uint32_t>(digest[offset + 3]);
    std::string code = std::to_string(binary % 1000000);
    // Restores leading zeros: a remainder of 42 becomes "000042".
    return std::string(6 - code.size(), '0') + code;
}

std::optional<std::int64_t> totp_match(std::string_view secret, std::string_view code,
                                       std::int64_t unix_seconds) {
    if (code.size() != 6) return std::nullopt;
    // At 95 seconds the step is 3, so codes of steps 2, 3 and 4 are accepted.
    const std::int64_t now_step = unix_seconds / kTotpStepSeconds;
    std::optional<std::int64_t> matched;
    // Every candidate is compared, so the time taken does not tell which step matched.
    for (std::int64_t step = now_step - 1; step <= now_step + 1; ++step) {
        if (constant_time_equal(totp_code(secret, step), code) && !matched) matched = step;
    }
    return matched;
}

// The digits and period are spelled out here and have to change together with totp_code() and
// kTotpStepSeconds, or applications would compute other codes.
std::string otpauth_address(std::string_view account, std::string_view secret) {
    return "otpauth://totp/Velmo:" + percent_encode(account) + "?secret=" + base32_upper(secret) +
           "&issuer=Velmo&algorithm=SHA1&digits=6&period=30";
}

}  // namespace velmo::signin
