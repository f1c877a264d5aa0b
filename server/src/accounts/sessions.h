#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "accounts/directory.h"
#include "accounts/tokens.h"
#include "http/router.h"
#include "store/database.h"

namespace velmo::live {
class Hub;
}

namespace velmo::accounts {

// Sign-in sessions: access tokens, refresh tokens with rotation, and the check of a bearer token on
// every call.
class Sessions {
  public:
    // `hub`: where ending a session closes its live connections.
    Sessions(store::Database& db, const TokenSigner& signer, live::Hub& hub);

    // Opens a session for a member of a company and returns the sign-in result:
    // access_token, refresh_token, token_type, expires_in, user, company, company_name, scope.
    nlohmann::json open(std::int64_t user_id, const std::string& company_id, std::string_view device);

    // Spends a refresh token and returns a fresh sign-in result. The same token again within the grace
    // window (an answer lost on the way) gets the same new pair; a spent token used later, or after its
    // successor was used, is a stolen copy: the session ends. Unknown, expired or revoked tokens: 401.
    nlohmann::json renew(std::string_view refresh_token);

    // Ends a session: its tokens are refused from now on and its live connections close.
    void end(std::int64_t session_id);
    // Ends every session of a person (in every company) but `kept` (0 keeps none): after a password
    // change or reset.
    void end_others(std::int64_t user_id, std::int64_t kept);

    // The caller behind a bearer token; 401 when the token or its session is not valid, 403
    // "tenant_suspended" when the company is suspended.
    http::Caller authenticate(std::string_view access_token);

    // The same check for a caller found earlier (a held request about to be answered); throws as
    // authenticate does.
    void recheck(const http::Caller& caller);

    // Drops spent and expired refresh tokens that can no longer matter.
    void prune();

    // How long a spent refresh token still gets its successor back.
    void set_refresh_grace(std::int64_t seconds) { refresh_grace_ = seconds; }
    static constexpr std::int64_t kDefaultRefreshGraceSeconds = 5;

  private:
    http::Caller authenticate_read_only(const AccessClaims& claims);
    void check(const AccessClaims& claims);
    nlohmann::json result(std::int64_t user_id, const std::string& company_id, std::int64_t session_id,
                          const std::string& refresh_token, std::int64_t issued_at);
    // `now`: Unix seconds of the issue, kept as the token's created_at (a repeat reissues at that time).
    void store_refresh(std::int64_t session_id, const std::string& token, std::int64_t now);

    store::Database& db_;
    const TokenSigner& signer_;
    live::Hub& hub_;
    Directory directory_;
    std::int64_t refresh_grace_ = kDefaultRefreshGraceSeconds;
};

}  // namespace velmo::accounts
