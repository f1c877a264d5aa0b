#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmo::accounts {

struct AccessClaims {
    std::int64_t user_id = 0;
    std::string company_id;
    std::int64_t session_id = 0;
    std::int64_t expires_at = 0;  // Unix seconds
    // A read-only look at the company by the service's support (`imp`), with no sign-in session behind it.
    bool read_only = false;
};

// HMAC-SHA-256 signed JSON web tokens: `sub` (user id), `tenant` (company id), `sid` (sign-in session),
// `iat`, `exp`.
class TokenSigner {
  public:
    TokenSigner(std::string secret, std::int64_t ttl_seconds);

    std::string issue(std::int64_t user_id, const std::string& company_id, std::int64_t session_id) const;
    // `issued_at` (Unix seconds) fixes `iat` and `exp`, so the same rotation can be answered twice alike.
    std::string issue(std::int64_t user_id, const std::string& company_id, std::int64_t session_id,
                      std::int64_t issued_at) const;
    // A read-only token for the support mode: `imp` set, no session, its own short lifetime.
    std::string issue_read_only(std::int64_t user_id, const std::string& company_id,
                                std::int64_t ttl_seconds) const;
    std::int64_t ttl_seconds() const { return ttl_; }
    // The refresh token that replaces a spent one: a keyed hash of it, unguessable without the secret.
    std::string successor_refresh_token(std::string_view spent) const;

    enum class Status { Valid, Expired, Invalid };
    struct Result {
        Status status = Status::Invalid;
        AccessClaims claims;
    };
    // Expired is reported only for a token whose signature and form are right.
    Result verify(std::string_view token) const;

  private:
    std::string secret_;
    std::int64_t ttl_;
};

// Refresh tokens are random; only their hash is stored.
std::string new_refresh_token();
std::string refresh_token_hash(std::string_view token);

}  // namespace velmo::accounts
