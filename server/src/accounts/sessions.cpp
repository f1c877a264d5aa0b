#include "accounts/sessions.h"

#include <nlohmann/json.hpp>

#include "common/clock.h"
#include "http/errors.h"

namespace velmo::accounts {

namespace {

constexpr std::int64_t kRefreshLifetimeSeconds = 30LL * 24 * 3600;

http::ApiError refresh_refused(const char* code) { return {401, code, "Сеанс завершен. Войдите снова."}; }

bool company_suspended(store::Database& db, const std::string& company_id) {
    const auto row = db.query_one("SELECT status FROM companies WHERE id = ?", {company_id});
    return row && row->text(0) == "suspended";
}

}  // namespace

Sessions::Sessions(store::Database& db, const TokenSigner& signer)
    : db_(db), signer_(signer), directory_(db) {}

std::string Sessions::issue_refresh(std::int64_t session_id) {
    std::string token = new_refresh_token();
    db_.execute(
        "INSERT INTO refresh_tokens (hash, session_id, created_at, expires_at) VALUES (?, ?, ?, ?)",
        {refresh_token_hash(token), session_id, now_iso(), iso_after_seconds(kRefreshLifetimeSeconds)});
    return token;
}

nlohmann::json Sessions::result(std::int64_t user_id, const std::string& company_id, std::int64_t session_id,
                                const std::string& refresh_token) {
    // A suspended company's session is a support-scope one: the cabinet shows the suspension screen.
    const bool suspended = company_suspended(db_, company_id);
    return {{"access_token", signer_.issue(user_id, company_id, session_id)},
            {"refresh_token", refresh_token},
            {"token_type", "Bearer"},
            {"expires_in", signer_.ttl_seconds()},
            {"user", directory_.user_view(company_id, user_id)},
            {"company", company_id},
            {"company_name", directory_.company_name(company_id).value_or("")},
            {"scope", suspended ? "support" : "company"}};
}

nlohmann::json Sessions::open(std::int64_t user_id, const std::string& company_id, std::string_view device) {
    std::string refresh;
    std::int64_t session_id = 0;
    {
        auto tx = db_.transaction();
        const std::string now = now_iso();
        session_id = db_.query_one(
                            "INSERT INTO sessions (user_id, company_id, device, created_at, last_used_at) "
                            "VALUES (?, ?, ?, ?, ?) RETURNING id",
                            {user_id, company_id, std::string(device.substr(0, 300)), now, now})
                         ->integer(0);
        refresh = issue_refresh(session_id);
        tx.commit();
    }
    return result(user_id, company_id, session_id, refresh);
}

nlohmann::json Sessions::renew(std::string_view refresh_token) {
    if (refresh_token.empty() || refresh_token.size() > 200)
        throw refresh_refused("auth/invalid_refresh_token");
    const std::string hash = refresh_token_hash(refresh_token);
    std::string refresh;
    std::int64_t session_id = 0;
    std::int64_t user_id = 0;
    std::string company_id;
    {
        auto tx = db_.transaction();
        const auto row = db_.query_one(
            "SELECT rt.session_id, rt.used_at, rt.expires_at, s.user_id, s.company_id, s.revoked_at "
            "FROM refresh_tokens rt JOIN sessions s ON s.id = rt.session_id WHERE rt.hash = ?",
            {hash});
        if (!row) throw refresh_refused("auth/invalid_refresh_token");
        // A token is spent once; a replay (a stolen copy or a stale tab) is refused.
        if (!row->is_null(1)) throw refresh_refused("auth/refresh_token_reused");
        const std::string now = now_iso();
        if (row->text(2) <= now || !row->is_null(5)) throw refresh_refused("auth/invalid_refresh_token");
        session_id = row->integer(0);
        user_id = row->integer(3);
        company_id = row->text(4);
        const auto user = directory_.user_by_id(user_id);
        if (!user || user->disabled || !directory_.is_member(company_id, user_id)) {
            throw refresh_refused("auth/invalid_refresh_token");
        }
        if (db_.execute("UPDATE refresh_tokens SET used_at = ? WHERE hash = ? AND used_at IS NULL",
                        {now, hash}) != 1) {
            throw refresh_refused("auth/refresh_token_reused");
        }
        db_.execute("UPDATE sessions SET last_used_at = ? WHERE id = ?", {now, session_id});
        refresh = issue_refresh(session_id);
        tx.commit();
    }
    return result(user_id, company_id, session_id, refresh);
}

http::Caller Sessions::authenticate(std::string_view access_token) {
    const auto checked = signer_.verify(access_token);
    if (checked.status == TokenSigner::Status::Expired) throw http::errors::token_expired();
    if (checked.status != TokenSigner::Status::Valid) throw http::errors::unauthorized();
    const auto& claims = checked.claims;
    if (claims.read_only) return authenticate_read_only(claims);
    const auto row = db_.query_one(
        "SELECT c.status FROM sessions s "
        "JOIN memberships m ON m.company_id = s.company_id AND m.user_id = s.user_id AND m.status = 'active' "
        "JOIN users u ON u.id = s.user_id AND u.disabled = 0 "
        "JOIN companies c ON c.id = s.company_id "
        "WHERE s.id = ? AND s.user_id = ? AND s.company_id = ? AND s.revoked_at IS NULL",
        {claims.session_id, claims.user_id, claims.company_id});
    if (!row) throw http::errors::unauthorized();
    if (row->text(0) == "suspended") throw http::errors::tenant_suspended();
    return {claims.user_id, claims.company_id, claims.session_id};
}

http::Caller Sessions::authenticate_read_only(const AccessClaims& claims) {
    // No sign-in session stands behind it; the person it acts as must still be an active member.
    const auto row = db_.query_one(
        "SELECT c.status FROM memberships m JOIN users u ON u.id = m.user_id AND u.disabled = 0 "
        "JOIN companies c ON c.id = m.company_id "
        "WHERE m.company_id = ? AND m.user_id = ? AND m.status = 'active'",
        {claims.company_id, claims.user_id});
    if (!row) throw http::errors::unauthorized();
    if (row->text(0) == "suspended") throw http::errors::tenant_suspended();
    http::Caller caller{claims.user_id, claims.company_id, 0};
    caller.read_only = true;
    return caller;
}

void Sessions::prune() { db_.execute("DELETE FROM refresh_tokens WHERE expires_at <= ?", {now_iso()}); }

}  // namespace velmo::accounts
