/*
 * Stores staff operators and their sessions in tables of their own. by_login() supplies a record
 * with its password hash, and open_session() turns such a record into a token pair. Neither checks
 * a password or acts on the disabled flag; that has to be settled before a session is opened.
 */
#include "signin/staff.h"

#include <nlohmann/json.hpp>

#include "common/clock.h"
#include "common/crypto.h"

namespace velmo::signin {

// A disabled operator is returned as well, with the flag set. The login column is declared NOCASE,
// so ASCII letter case makes no difference.
std::optional<StaffOperator> StaffOperators::by_login(const std::string& login) {
    const auto row = db_.query_one(
        "SELECT id, login, name, role, password_hash, disabled FROM staff_operators WHERE login = ?",
        {login});
    if (!row) return std::nullopt;
    return StaffOperator{row->integer(0), row->text(1), row->text(2),
                         row->text(3),    row->text(4), row->flag(5)};
}

std::int64_t StaffOperators::create(const std::string& login, const std::string& name,
                                    const std::string& role, const std::string& password_hash) {
    db_.execute(
        "INSERT INTO staff_operators (login, name, role, password_hash, created_at) VALUES (?, ?, ?, ?, ?)",
        {login, name, role, password_hash, now_iso()});
    return db_.last_insert_id();
}

nlohmann::json StaffOperators::open_session(const StaffOperator& staff) {
    const std::string token = random_token(32);
    const std::string refresh = random_token(32);
    // Only hashes are stored, so the plain tokens exist just in the returned JSON. The session
    // lasts 28,800 seconds (8 hours), its refresh token 30 days.
    db_.execute(
        "INSERT INTO staff_sessions (staff_id, token_hash, refresh_hash, expires_at, refresh_expires_at, "
        "created_at) VALUES (?, ?, ?, ?, ?, ?)",
        {staff.id, sha256_hex(token), sha256_hex(refresh), iso_after_seconds(kSessionSeconds),
         iso_after_seconds(kRefreshSeconds), now_iso()});
    return {{"staff", true},
            {"token", token},
            {"role", staff.role},
            {"refresh_token", refresh},
            {"expires_in", kSessionSeconds},
            {"identifier", staff.login}};
}

}  // namespace velmo::signin
