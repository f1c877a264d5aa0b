/*
 * Holds a sign-in between its steps, under a random token whose hash alone is stored. create()
 * opens a step, find() loads it, and count_failure() or drop() ends it.
 */
#include "signin/continuations.h"

#include "common/clock.h"
#include "common/crypto.h"

namespace velmo::signin {

std::string Continuations::create(std::int64_t user_id, const std::string& stage, int level,
                                  const std::optional<std::string>& company) {
    std::string token = random_token(32);
    db_.execute(
        "INSERT INTO signin_continuations (token_hash, user_id, stage, level, company_id, expires_at) "
        "VALUES (?, ?, ?, ?, ?, ?)",
        {sha256_hex(token), user_id, stage, std::int64_t{level},
         company ? store::Value{*company} : store::Value{nullptr}, iso_after_seconds(kLifetimeSeconds)});
    return token;
}

std::optional<Continuation> Continuations::find(const std::string& token) {
    db_.execute("DELETE FROM signin_continuations WHERE expires_at <= ?", {now_iso()});
    if (token.empty() || token.size() > 128) return std::nullopt;
    // The table allows rows without a user, and those are skipped because a Continuation needs a
    // user id.
    const auto row = db_.query_one(
        "SELECT token_hash, user_id, stage, level, company_id, attempts FROM signin_continuations "
        "WHERE token_hash = ? AND user_id IS NOT NULL",
        {sha256_hex(token)});
    if (!row) return std::nullopt;
    return Continuation{row->text(0),          row->integer(1),
                        row->text(2),          static_cast<int>(row->integer(3)),
                        row->optional_text(4), static_cast<int>(row->integer(5))};
}

bool Continuations::count_failure(const Continuation& continuation) {
    // Uses the count that find() loaded. With attempts at 4, the fifth wrong answer gives 4 + 1 >=
    // 5, so the row is dropped and the sign-in must start over.
    if (continuation.attempts + 1 >= kMaxAttempts) {
        drop(continuation);
        return false;
    }
    // Adds to the stored value rather than writing back the loaded copy, which may be older.
    db_.execute("UPDATE signin_continuations SET attempts = attempts + 1 WHERE token_hash = ?",
                {continuation.token_hash});
    return true;
}

void Continuations::drop(const Continuation& continuation) {
    db_.execute("DELETE FROM signin_continuations WHERE token_hash = ?", {continuation.token_hash});
}

}  // namespace velmo::signin
