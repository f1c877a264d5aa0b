/*
 * Answers who can be given works and what users are called, reading memberships, roles and users
 * of one company. The list of performers and the check of a single user apply the same conditions,
 * while the name lookup is wider. Parsing a user id needs no database.
 */
#include "maintenance/people.h"

#include <charconv>

namespace velmo::maintenance {

std::vector<Person> performers(store::Database& db, const std::string& company_id) {
    std::vector<Person> out;
    // The join yields a row per performer role, so DISTINCT keeps a person with two such roles
    // from appearing twice.
    for (const auto& row :
         db.query("SELECT DISTINCT u.id, u.name FROM memberships m JOIN users u ON u.id = m.user_id "
                  "JOIN membership_roles mr ON mr.company_id = m.company_id AND mr.user_id = m.user_id "
                  "JOIN roles r ON r.company_id = mr.company_id AND r.slug = mr.role_slug "
                  "WHERE m.company_id = ? AND m.status = 'active' AND u.disabled = 0 AND r.is_performer = 1 "
                  "ORDER BY u.name, u.id",
                  {company_id})) {
        out.push_back({row.integer(0), row.text(1)});
    }
    return out;
}

// The conditions must stay equal to those of performers(), or a person could be offered in the
// list and then refused.
bool is_performer(store::Database& db, const std::string& company_id, std::int64_t user_id) {
    return db
        .query_one(
            "SELECT 1 FROM memberships m JOIN users u ON u.id = m.user_id "
            "JOIN membership_roles mr ON mr.company_id = m.company_id AND mr.user_id = m.user_id "
            "JOIN roles r ON r.company_id = mr.company_id AND r.slug = mr.role_slug "
            "WHERE m.company_id = ? AND m.user_id = ? AND m.status = 'active' AND u.disabled = 0 "
            "AND r.is_performer = 1 LIMIT 1",
            {company_id, user_id})
        .has_value();
}

// Membership status and disabled users are not filtered, so works of people who have left can
// still show a name.
std::map<std::int64_t, std::string> user_names(store::Database& db, const std::string& company_id) {
    std::map<std::int64_t, std::string> out;
    for (const auto& row : db.query(
             "SELECT u.id, u.name FROM memberships m JOIN users u ON u.id = m.user_id WHERE m.company_id = ?",
             {company_id})) {
        out[row.integer(0)] = row.text(1);
    }
    return out;
}

// The whole text must be a positive number in range: "42" passes, while "", "42a", "+42", "0" and
// a number too big for 64 bits give nothing.
std::optional<std::int64_t> user_id_value(const std::string& text) {
    std::int64_t value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || value <= 0) return std::nullopt;
    return value;
}

}  // namespace velmo::maintenance
