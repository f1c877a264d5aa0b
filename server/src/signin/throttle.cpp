/*
 * Keeps one row per key in signin_throttle and decides from it whether another attempt may go on.
 * hit() and fail() share the window and block columns, but fail() also lengthens a lock by the
 * number of earlier ones. Both read and write inside one transaction, so simultaneous attempts on
 * a key can't overwrite each other's count. Timestamps are compared as text, which needs their
 * fixed-width form.
 */
#include "signin/throttle.h"

#include <algorithm>

#include "common/clock.h"

namespace velmo::signin {

bool Throttle::blocked(const std::string& key) {
    const auto row = db_.query_one("SELECT blocked_until FROM signin_throttle WHERE key = ?", {key});
    return row && !row->is_null(0) && row->text(0) > now_iso();
}

bool Throttle::hit(const std::string& key, int limit, std::int64_t window_seconds,
                   std::int64_t block_seconds) {
    auto tx = db_.transaction();
    const std::string now = now_iso();
    const auto row =
        db_.query_one("SELECT count, window_start, blocked_until FROM signin_throttle WHERE key = ?", {key});
    // While the block lasts an attempt is refused without being counted, so further attempts don't
    // prolong it.
    if (row && !row->is_null(2) && row->text(2) > now) {
        tx.commit();
        return false;
    }
    // The window starts at its first event and doesn't slide; one exactly window_seconds old
    // counts as over.
    const bool fresh = !row || row->text(1) <= iso_after_seconds(-window_seconds);
    const std::int64_t count = fresh ? 1 : row->integer(0) + 1;
    // The limit itself is still allowed: with limit 3 the fourth event blocks, whereas in fail()
    // the third does.
    const bool over = count > limit;
    db_.execute(
        "INSERT INTO signin_throttle (key, count, window_start, blocked_until) VALUES (?, ?, ?, ?) "
        "ON CONFLICT (key) DO UPDATE SET count = excluded.count, window_start = excluded.window_start, "
        "blocked_until = excluded.blocked_until",
        {key, over ? std::int64_t{0} : count, fresh || over ? now : row->text(1),
         over ? store::Value{iso_after_seconds(block_seconds)} : store::Value{nullptr}});
    tx.commit();
    return !over;
}

bool Throttle::fail(const std::string& key, int limit, std::int64_t window_seconds,
                    std::int64_t block_seconds) {
    auto tx = db_.transaction();
    const std::string now = now_iso();
    const auto row = db_.query_one(
        "SELECT count, window_start, blocked_until, lockouts FROM signin_throttle WHERE key = ?", {key});
    if (row && !row->is_null(2) && row->text(2) > now) {
        tx.commit();
        return false;
    }
    const bool fresh = !row || row->text(1) <= iso_after_seconds(-window_seconds);
    const std::int64_t count = fresh ? 1 : row->integer(0) + 1;
    const std::int64_t lockouts = row ? row->integer(3) : 0;
    const bool over = count >= limit;
    std::int64_t block = block_seconds;
    // With block_seconds 900 and two earlier lockouts the block is 3600. With seven it reaches
    // 115200 and is cut to 86400; stopping at the cap also keeps the doubling from overflowing.
    for (std::int64_t i = 0; i < lockouts && block < kLongestLockSeconds; ++i) block *= 2;
    block = std::min(block, kLongestLockSeconds);
    db_.execute(
        "INSERT INTO signin_throttle (key, count, window_start, blocked_until, lockouts) VALUES (?, ?, ?, ?, "
        "?) "
        "ON CONFLICT (key) DO UPDATE SET count = excluded.count, window_start = excluded.window_start, "
        "blocked_until = excluded.blocked_until, lockouts = excluded.lockouts",
        {key, over ? std::int64_t{0} : count, fresh || over ? now : row->text(1),
         over ? store::Value{iso_after_seconds(block)} : store::Value{nullptr},
         over ? lockouts + 1 : lockouts});
    tx.commit();
    return !over;
}

// Dropping the row forgets the lockout count too, so the next lock starts from block_seconds
// again.
void Throttle::clear(const std::string& key) {
    db_.execute("DELETE FROM signin_throttle WHERE key = ?", {key});
}

}  // namespace velmo::signin
