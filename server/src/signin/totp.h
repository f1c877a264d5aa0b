#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmo::signin {

// Time-based one-time passwords (RFC 6238): HMAC-SHA-1 over 30-second steps, six digits, the form every
// authenticator application reads from an otpauth:// address.
inline constexpr std::int64_t kTotpStepSeconds = 30;

// Upper-case RFC 4648 base32 without padding, as authenticator applications take secrets.
std::string base32_upper(std::string_view bytes);
std::optional<std::string> base32_decode(std::string_view text);

// The code of one time step.
std::string totp_code(std::string_view secret, std::int64_t step);

// The step a code belongs to when it matches the step of `unix_seconds` or one step either side (clocks
// of phones drift); nothing when it matches none.
std::optional<std::int64_t> totp_match(std::string_view secret, std::string_view code,
                                       std::int64_t unix_seconds);

// otpauth://totp/Velmo:<account>?secret=…&issuer=Velmo&algorithm=SHA1&digits=6&period=30
std::string otpauth_address(std::string_view account, std::string_view secret);

}  // namespace velmo::signin
