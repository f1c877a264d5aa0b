/*
 * Keeps sign-in links that one side opens and another side decides. start() hands out a token and
 * stores its hash as pending, approve() or reject() settles it, and poll() reports the state and
 * removes the row once it is settled or expired. Times are compared as text, so they must all
 * share one sortable format.
 */
#include "signin/approvals.h"

#include "common/clock.h"
#include "common/crypto.h"

namespace velmo::signin {

Approvals::Started Approvals::start(const std::string& kind, std::int64_t lifetime_seconds) {
    db_.execute("DELETE FROM signin_approvals WHERE expires_at <= ?", {now_iso()});
    Started started{random_token(24), iso_after_seconds(lifetime_seconds)};
    db_.execute("INSERT INTO signin_approvals (token_hash, kind, expires_at) VALUES (?, ?, ?)",
                {sha256_hex(started.token), kind, started.expires_at});
    return started;
}

Approvals::Outcome Approvals::poll(const std::string& kind, const std::string& token) {
    if (token.empty() || token.size() > 128) return {"expired", 0, std::nullopt};
    auto tx = db_.transaction();
    const std::string hash = sha256_hex(token);
    const auto row = db_.query_one(
        "SELECT status, user_id, company_id, expires_at FROM signin_approvals WHERE token_hash = ? AND kind "
        "= ?",
        {hash, kind});
    // An unknown token, or one of another kind, gets the same answer as an expired link.
    if (!row) return {"expired", 0, std::nullopt};
    Outcome outcome{row->text(0), row->integer(1), row->optional_text(2)};
    if (row->text(3) <= now_iso()) outcome = {"expired", 0, std::nullopt};
    // Runs after the expiry check above, so an expired link is deleted too and just a pending one
    // survives to be polled again.
    if (outcome.status != "pending") db_.execute("DELETE FROM signin_approvals WHERE token_hash = ?", {hash});
    tx.commit();
    return outcome;
}

bool Approvals::approve(const std::string& token, std::int64_t user_id,
                        const std::optional<std::string>& company) {
    // The conditions sit in the UPDATE itself, so once a link is settled a second decision changes
    // no row and returns false.
    return db_.execute(
               "UPDATE signin_approvals SET status = 'approved', user_id = ?, company_id = ? "
               "WHERE token_hash = ? AND status = 'pending' AND expires_at > ?",
               {user_id, company ? store::Value{*company} : store::Value{nullptr}, sha256_hex(token),
                now_iso()}) == 1;
}

bool Approvals::reject(const std::string& token) {
    return db_.execute(
               "UPDATE signin_approvals SET status = 'rejected' WHERE token_hash = ? AND status = 'pending' "
               "AND expires_at > ?",
               {sha256_hex(token), now_iso()}) == 1;
}

}  // namespace velmo::signin
