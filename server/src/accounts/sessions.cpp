/*
 * Opens, renews, ends and checks sign-in sessions, with the state kept in the sessions and
 * refresh_tokens tables. Opening or renewing stores the hash of a refresh token and builds the
 * sign-in answer in result(). Every access check goes back to the database after the signature is
 * verified, so a revoked session, a disabled user or a suspended company takes effect on the next
 * call and not at token expiry. Ending a session marks its row first, then closes live connections
 * and runs the session-end hooks.
 */
#include "accounts/sessions.h"

#include <nlohmann/json.hpp>

#include "accounts/session_end.h"
#include "common/clock.h"
#include "http/errors.h"
#include "live/hub.h"

namespace velmo::accounts {

namespace {

// 30 days, 2,592,000 seconds. Each rotation stores a successor with the full lifetime, so a
// session that keeps renewing does not run out; one left unused for 30 days does.
constexpr std::int64_t kRefreshLifetimeSeconds = 30LL * 24 * 3600;

http::ApiError refresh_refused(const char* code) { return {401, code, "Сеанс завершен. Войдите снова."}; }

// A company id with no row counts as not suspended.
bool company_suspended(store::Database& db, const std::string& company_id) {
    const auto row = db.query_one("SELECT status FROM companies WHERE id = ?", {company_id});
    return row && row->text(0) == "suspended";
}

}  // namespace

Sessions::Sessions(store::Database& db, const TokenSigner& signer, live::Hub& hub)
    : db_(db), signer_(signer), hub_(hub), directory_(db) {}

void Sessions::store_refresh(std::int64_t session_id, const std::string& token, std::int64_t now) {
    db_.execute("INSERT INTO refresh_tokens (hash, session_id, created_at, expires_at) VALUES (?, ?, ?, ?)",
                {refresh_token_hash(token), session_id, iso_instant(now * 1000),
                 iso_instant((now + kRefreshLifetimeSeconds) * 1000)});
}

// Suspension does not stop signing in or renewing: it changes the scope to "support", while
// check() refuses ordinary calls made with the same access token.
nlohmann::json Sessions::result(std::int64_t user_id, const std::string& company_id, std::int64_t session_id,
                                const std::string& refresh_token, std::int64_t issued_at) {
    // A suspended company's session is a support-scope one: the cabinet shows the suspension screen.
    const bool suspended = company_suspended(db_, company_id);
    return {{"access_token", signer_.issue(user_id, company_id, session_id, issued_at)},
            {"refresh_token", refresh_token},
            {"token_type", "Bearer"},
            {"expires_in", signer_.ttl_seconds()},
            {"user", directory_.user_view(company_id, user_id)},
            {"company", company_id},
            {"company_name", directory_.company_name(company_id).value_or("")},
            {"scope", suspended ? "support" : "company"}};
}

nlohmann::json Sessions::open(std::int64_t user_id, const std::string& company_id, std::string_view device) {
    const std::string refresh = new_refresh_token();
    const std::int64_t issued_at = now_seconds();
    std::int64_t session_id = 0;
    {
        auto tx = db_.transaction();
        const std::string now = now_iso();
        session_id = db_.query_one(
                            "INSERT INTO sessions (user_id, company_id, device, created_at, last_used_at) "
                            "VALUES (?, ?, ?, ?, ?) RETURNING id",
                            {user_id, company_id, std::string(device.substr(0, 300)), now, now})
                         ->integer(0);
        // The same issued_at goes into the refresh token's row and into the access token, which
        // lets renew() rebuild the access token for a repeated request.
        store_refresh(session_id, refresh, issued_at);
        tx.commit();
    }
    return result(user_id, company_id, session_id, refresh, issued_at);
}

nlohmann::json Sessions::renew(std::string_view refresh_token) {
    // Empty or oversized input is refused before it is hashed or looked up.
    if (refresh_token.empty() || refresh_token.size() > 200)
        throw refresh_refused("auth/invalid_refresh_token");
    const std::string hash = refresh_token_hash(refresh_token);
    // The successor is derived from the spent token, so a repeat gets the same one without it being kept.
    const std::string successor = signer_.successor_refresh_token(refresh_token);
    std::int64_t session_id = 0;
    std::int64_t user_id = 0;
    std::int64_t issued_at = 0;
    std::string company_id;
    bool stolen = false;
    {
        auto tx = db_.transaction();
        // Columns are read by position below: 0 session_id, 1 used_at, 2 expires_at, 3 user_id, 4
        // company_id, 5 revoked_at. Keep the numbers in step with the SELECT.
        const auto row = db_.query_one(
            "SELECT rt.session_id, rt.used_at, rt.expires_at, s.user_id, s.company_id, s.revoked_at "
            "FROM refresh_tokens rt JOIN sessions s ON s.id = rt.session_id WHERE rt.hash = ?",
            {hash});
        if (!row || !row->is_null(5)) throw refresh_refused("auth/invalid_refresh_token");
        session_id = row->integer(0);
        user_id = row->integer(3);
        company_id = row->text(4);
        const auto user = directory_.user_by_id(user_id);
        // A person who is disabled or no longer a member gets no new pair, but that alone neither
        // spends the token nor ends the session.
        const bool allowed = user && !user->disabled && directory_.is_member(company_id, user_id);
        if (!row->is_null(1)) {
            // A spent token counts as a repeat only while its successor is stored for this session
            // and still unused, and the spending is recent. With a grace of 5 seconds and a token
            // spent at 12:00:00, a retry at 12:00:03 compares with 11:59:58 and passes; one at
            // 12:00:06 compares with 12:00:01 and ends the session. The times are compared as
            // text, so they must share a format that sorts by time.
            const auto next = db_.query_one(
                "SELECT created_at FROM refresh_tokens WHERE hash = ? AND session_id = ? AND used_at IS NULL",
                {refresh_token_hash(successor), session_id});
            const bool repeat = next && row->text(1) > iso_after_seconds(-refresh_grace_);
            if (!repeat) {
                stolen = true;
            } else if (allowed) {
                // Reusing the successor's creation time gives the repeated access token the same
                // iat and exp as the first one.
                issued_at = unix_seconds_of(next->text(0)).value_or(now_seconds());
            }
        } else if (row->text(2) > now_iso() && allowed) {
            issued_at = now_seconds();
            // Spending the old token and storing its successor share one transaction; a token
            // spent without a stored successor would make an honest retry look like theft.
            db_.execute("UPDATE refresh_tokens SET used_at = ? WHERE hash = ?",
                        {iso_instant(issued_at * 1000), hash});
            db_.execute("UPDATE sessions SET last_used_at = ? WHERE id = ?", {now_iso(), session_id});
            store_refresh(session_id, successor, issued_at);
        }
        tx.commit();
    }
    // Acted on after the commit, since end() makes its own update and its hooks expect the end to
    // be committed.
    if (stolen) {
        // A copy of the token is in other hands; which one is the thief's cannot be told: the session ends.
        end(session_id);
        throw refresh_refused("auth/refresh_token_reused");
    }
    // Zero means no branch above issued anything: the token had expired, or the person is no
    // longer allowed in.
    if (issued_at == 0) throw refresh_refused("auth/invalid_refresh_token");
    return result(user_id, company_id, session_id, successor, issued_at);
}

// The revoked_at IS NULL condition makes a second call change no row, so the hooks run once per
// session; closing the connections is simply repeated.
void Sessions::end(std::int64_t session_id) {
    const auto ended = db_.execute("UPDATE sessions SET revoked_at = ? WHERE id = ? AND revoked_at IS NULL",
                                   {now_iso(), session_id});
    hub_.close_session(session_id);
    if (ended > 0) run_session_end_hooks(db_, {session_id});
}

void Sessions::end_others(std::int64_t user_id, std::int64_t kept) {
    std::vector<std::int64_t> ended;
    {
        auto tx = db_.transaction();
        // RETURNING yields exactly the ids revoked by this statement, so sessions that ended
        // earlier do not reach the hooks again.
        for (const auto& row : db_.query(
                 "UPDATE sessions SET revoked_at = ? WHERE user_id = ? AND id <> ? AND revoked_at IS NULL "
                 "RETURNING id",
                 {now_iso(), user_id, kept})) {
            ended.push_back(row.integer(0));
        }
        tx.commit();
    }
    for (const auto id : ended) hub_.close_session(id);
    run_session_end_hooks(db_, ended);
}

http::Caller Sessions::authenticate(std::string_view access_token) {
    const auto checked = signer_.verify(access_token);
    if (checked.status == TokenSigner::Status::Expired) throw http::errors::token_expired();
    if (checked.status != TokenSigner::Status::Valid) throw http::errors::unauthorized();
    const auto& claims = checked.claims;
    // Read-only tokens carry session id 0 and have no sessions row, which check() requires, so
    // they branch off first.
    if (claims.read_only) return authenticate_read_only(claims);
    check(claims);
    return {claims.user_id, claims.company_id, claims.session_id};
}

// Rebuilds the claims from the caller and repeats the database checks only. Signature and expiry
// are not looked at again, so a held request may be answered after its access token has run out.
void Sessions::recheck(const http::Caller& caller) {
    AccessClaims claims;
    claims.user_id = caller.user_id;
    claims.company_id = caller.company_id;
    claims.session_id = caller.session_id;
    claims.read_only = caller.read_only;
    if (claims.read_only) {
        authenticate_read_only(claims);
    } else {
        check(claims);
    }
}

// One query covers everything: a revoked session, an inactive membership, a disabled user, or a
// session belonging to another user or company each leaves no row and gives 401. Suspension is
// read from the row that remains, so it is reported only to somebody who would otherwise be let
// in.
void Sessions::check(const AccessClaims& claims) {
    const auto row = db_.query_one(
        "SELECT c.status FROM sessions s "
        "JOIN memberships m ON m.company_id = s.company_id AND m.user_id = s.user_id AND m.status = 'active' "
        "JOIN users u ON u.id = s.user_id AND u.disabled = 0 "
        "JOIN companies c ON c.id = s.company_id "
        "WHERE s.id = ? AND s.user_id = ? AND s.company_id = ? AND s.revoked_at IS NULL",
        {claims.session_id, claims.user_id, claims.company_id});
    if (!row) throw http::errors::unauthorized();
    if (row->text(0) == "suspended") throw http::errors::tenant_suspended();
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
    // The flag must travel with the caller: recheck() uses it to come back to this path instead of
    // looking for session 0.
    http::Caller caller{claims.user_id, claims.company_id, 0};
    caller.read_only = true;
    return caller;
}

// Goes by expiry alone. Spent tokens stay until then, so that renew() can still recognise a late
// reuse and end the session.
void Sessions::prune() { db_.execute("DELETE FROM refresh_tokens WHERE expires_at <= ?", {now_iso()}); }

}  // namespace velmo::accounts
