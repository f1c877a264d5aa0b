#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "accounts/directory.h"
#include "accounts/tokens.h"
#include "http/router.h"
#include "store/database.h"

namespace velmo::accounts {

// Sign-in sessions: access tokens, refresh tokens with rotation, and the check of a bearer token on
// every call.
class Sessions {
  public:
    Sessions(store::Database& db, const TokenSigner& signer);

    // Opens a session for a member of a company and returns the sign-in result:
    // access_token, refresh_token, token_type, expires_in, user, company, company_name, scope.
    nlohmann::json open(std::int64_t user_id, const std::string& company_id, std::string_view device);

    // Spends a refresh token and returns a fresh sign-in result; a spent, unknown, expired or revoked
    // token is refused with 401.
    nlohmann::json renew(std::string_view refresh_token);

    // The caller behind a bearer token; 401 when the token or its session is not valid, 403
    // "tenant_suspended" when the company is suspended.
    http::Caller authenticate(std::string_view access_token);

    // Drops spent and expired refresh tokens that can no longer matter.
    void prune();

  private:
    http::Caller authenticate_read_only(const AccessClaims& claims);
    nlohmann::json result(std::int64_t user_id, const std::string& company_id, std::int64_t session_id,
                          const std::string& refresh_token);
    std::string issue_refresh(std::int64_t session_id);

    store::Database& db_;
    const TokenSigner& signer_;
    Directory directory_;
};

}  // namespace velmo::accounts
