/*
 * Reads and writes companies, users, memberships and roles with SQL and hands back structs or
 * ready JSON. Rights are not stored on a person: a membership has roles, a role has rights, and
 * the joins carry the company id, so the same slug in two companies stays separate. A company and
 * a user must exist before add_member ties them together. Later role changes go through set_roles,
 * which protects the last active administrator and raises the version that capabilities reports.
 */
#include "accounts/directory.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "accounts/rights.h"
#include "common/clock.h"

namespace velmo::accounts {

namespace {

// The column order is a contract with read_user, which reads by position: a column added in the
// middle shifts every index after it. A null password hash becomes "", which verify_password
// refuses. The trailing space lets callers append their WHERE clause.
constexpr const char* kUserColumns =
    "SELECT id, email, name, phone, avatar_url, COALESCE(password_hash, ''), password_change_required, "
    "disabled, "
    "created_at FROM users ";

User read_user(const store::Row& row) {
    return User{row.integer(0), row.text(1), row.text(2), row.optional_text(3), row.optional_text(4),
                row.text(5),    row.flag(6), row.flag(7), row.text(8)};
}

}  // namespace

std::optional<User> Directory::user_by_login(const std::string& login) {
    auto row = db_.query_one(std::string(kUserColumns) + "WHERE email = ?", {login});
    if (!row) return std::nullopt;
    return read_user(*row);
}

std::optional<User> Directory::user_by_id(std::int64_t id) {
    auto row = db_.query_one(std::string(kUserColumns) + "WHERE id = ?", {id});
    if (!row) return std::nullopt;
    return read_user(*row);
}

// Deactivated memberships are left out, but suspended companies stay in the list with
// company_suspended set, so the caller decides what to do with them.
std::vector<Membership> Directory::active_memberships(std::int64_t user_id) {
    std::vector<Membership> out;
    for (const auto& row :
         db_.query("SELECT c.id, c.name, c.status FROM memberships m JOIN companies c ON c.id = m.company_id "
                   "WHERE m.user_id = ? AND m.status = 'active' ORDER BY c.name",
                   {user_id})) {
        out.push_back({row.text(0), row.text(1), row.text(2) == "suspended"});
    }
    return out;
}

std::optional<std::string> Directory::company_name(const std::string& company_id) {
    auto row = db_.query_one("SELECT name FROM companies WHERE id = ?", {company_id});
    if (!row) return std::nullopt;
    return row->text(0);
}

// Checks the membership's own status and does not look at whether the company is suspended or the
// user disabled.
bool Directory::is_member(const std::string& company_id, std::int64_t user_id) {
    return db_
        .query_one("SELECT 1 FROM memberships WHERE company_id = ? AND user_id = ? AND status = 'active'",
                   {company_id, user_id})
        .has_value();
}

std::vector<std::string> Directory::role_slugs(const std::string& company_id, std::int64_t user_id) {
    std::vector<std::string> out;
    for (const auto& row : db_.query(
             "SELECT role_slug FROM membership_roles WHERE company_id = ? AND user_id = ? ORDER BY role_slug",
             {company_id, user_id})) {
        out.push_back(row.text(0));
    }
    return out;
}

// Three reads make up the answer: the version from the membership, the rights from the user's
// roles, and the performer roles of the company. Without a membership row the version stays 0,
// which no stored row starts with, as the column defaults to 1.
Capabilities Directory::capabilities(const std::string& company_id, std::int64_t user_id) {
    Capabilities caps;
    if (auto row = db_.query_one("SELECT caps_version FROM memberships WHERE company_id = ? AND user_id = ?",
                                 {company_id, user_id})) {
        caps.version = row->integer(0);
    }
    // DISTINCT matters because roles overlap: someone who is both dispatcher and mechanic gets
    // "tickets.list" from each role, yet it appears once in perms.
    for (const auto& row :
         db_.query("SELECT DISTINCT rr.right_key FROM membership_roles mr JOIN role_rights rr "
                   "ON rr.company_id = mr.company_id AND rr.role_slug = mr.role_slug "
                   "WHERE mr.company_id = ? AND mr.user_id = ? ORDER BY rr.right_key",
                   {company_id, user_id})) {
        caps.perms.push_back(row.text(0));
    }
    // These are the company's performer roles, whether or not this user holds them.
    for (const auto& row :
         db_.query("SELECT slug FROM roles WHERE company_id = ? AND is_performer = 1 ORDER BY slug",
                   {company_id})) {
        caps.performer_role_slugs.push_back(row.text(0));
    }
    return caps;
}

// The same join as in capabilities, narrowed to one right. It looks at role rows and not at the
// membership status, which is_member answers.
bool Directory::has_right(const std::string& company_id, std::int64_t user_id, const std::string& right) {
    return db_
        .query_one(
            "SELECT 1 FROM membership_roles mr JOIN role_rights rr ON rr.company_id = mr.company_id "
            "AND rr.role_slug = mr.role_slug WHERE mr.company_id = ? AND mr.user_id = ? AND rr.right_key = ?",
            {company_id, user_id, right})
        .has_value();
}

// An unknown user gives JSON null instead of an object. The email is sent twice, as "email" and
// "login", and a company that is not found gives an empty name.
nlohmann::json Directory::user_view(const std::string& company_id, std::int64_t user_id) {
    const auto user = user_by_id(user_id);
    if (!user) return nullptr;
    const auto optional = [](const std::optional<std::string>& v) -> nlohmann::json {
        return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
    };
    return {{"id", user->id},
            {"email", user->email},
            {"login", user->email},
            {"name", user->name},
            {"phone", optional(user->phone)},
            {"avatarUrl", optional(user->avatar_url)},
            {"availableRoles", role_slugs(company_id, user_id)},
            {"passwordChangeRequired", user->password_change_required},
            {"company", company_id},
            {"companyName", company_name(company_id).value_or("")},
            {"createdAt", user->created_at}};
}

// Roles are loaded first in one query and grouped by user id, so the list of people needs no extra
// query per person.
nlohmann::json Directory::members(const std::string& company_id) {
    std::map<std::int64_t, nlohmann::json> roles;
    for (const auto& row :
         db_.query("SELECT user_id, role_slug FROM membership_roles WHERE company_id = ? ORDER BY role_slug",
                   {company_id})) {
        // The first access for a user inserts a null value, which becomes an array before the slug
        // is added.
        auto& list = roles[row.integer(0)];
        if (list.is_null()) list = nlohmann::json::array();
        list.push_back(row.text(1));
    }
    const auto optional = [](const store::Row& row, std::size_t column) -> nlohmann::json {
        return row.is_null(column) ? nlohmann::json(nullptr) : nlohmann::json(row.text(column));
    };
    nlohmann::json out = nlohmann::json::array();
    for (const auto& row : db_.query(
             "SELECT u.id, u.name, u.email, u.phone, u.avatar_url FROM memberships m JOIN users u ON u.id = m.user_id "
             "WHERE m.company_id = ? AND m.status = 'active' AND u.disabled = 0 ORDER BY u.name, u.id",
             {company_id})) {
        // A member without roles is missing from the map and gets an empty array, so clients can
        // rely on the type.
        const auto found = roles.find(row.integer(0));
        out.push_back({{"id", row.integer(0)},
                       {"name", row.text(1)},
                       {"email", row.text(2)},
                       {"login", row.text(2)},
                       {"phone", optional(row, 3)},
                       {"avatarUrl", optional(row, 4)},
                       {"availableRoles", found != roles.end() ? found->second : nlohmann::json::array()}});
    }
    return out;
}

// One transaction covers the company, its roles and their rights, so they are committed together.
// Each role is inserted before its rights because role_rights refers to roles. The defaults are
// copied into the company's own rows, so editing default_roles() later does not by itself change a
// company that already exists.
void Directory::create_company(const std::string& id, const std::string& name) {
    auto tx = db_.transaction();
    db_.execute("INSERT INTO companies (id, name, status, created_at) VALUES (?, ?, 'active', ?)",
                {id, name, now_iso()});
    for (const auto& role : default_roles()) {
        db_.execute(
            "INSERT INTO roles (company_id, slug, name, is_system, is_performer) VALUES (?, ?, ?, 1, ?)",
            {id, std::string(role.slug), std::string(role.name), std::int64_t{role.performer ? 1 : 0}});
        for (auto right : role.rights) {
            db_.execute("INSERT INTO role_rights (company_id, role_slug, right_key) VALUES (?, ?, ?)",
                        {id, std::string(role.slug), std::string(right)});
        }
    }
    tx.commit();
}

std::int64_t Directory::create_user(const std::string& email, const std::string& name,
                                    const std::string& password_hash) {
    const std::string now = now_iso();
    const auto row = db_.query_one(
        "INSERT INTO users (email, name, password_hash, created_at, updated_at) VALUES (?, ?, ?, ?, ?) "
        "RETURNING id",
        {email, name, password_hash, now, now});
    return row->integer(0);
}

// The membership goes in first because membership_roles refers to it. The roles must be distinct
// and already exist in this company: a repeated slug would violate the primary key.
void Directory::add_member(const std::string& company_id, std::int64_t user_id,
                           const std::vector<std::string>& roles) {
    auto tx = db_.transaction();
    db_.execute(
        "INSERT INTO memberships (company_id, user_id, status, created_at) VALUES (?, ?, 'active', ?)",
        {company_id, user_id, now_iso()});
    for (const auto& role : roles) {
        db_.execute("INSERT INTO membership_roles (company_id, user_id, role_slug) VALUES (?, ?, ?)",
                    {company_id, user_id, role});
    }
    tx.commit();
}

bool Directory::set_roles(const std::string& company_id, std::int64_t user_id,
                          const std::vector<std::string>& roles) {
    // Opened before the check, so the administrator count and the role change belong to the same
    // transaction.
    auto tx = db_.transaction();
    // The check is needed just when the new list lacks "admin". The count leaves this user out:
    // for a sole administrator it is 0 and the change is refused, with a second active one it is 1
    // and the change goes through. Disabled users and deactivated members do not count.
    if (std::find(roles.begin(), roles.end(), "admin") == roles.end()) {
        const auto others = db_.query_one(
            "SELECT COUNT(*) FROM membership_roles mr JOIN memberships m ON m.company_id = mr.company_id "
            "AND m.user_id = mr.user_id JOIN users u ON u.id = m.user_id WHERE mr.company_id = ? "
            "AND mr.role_slug = 'admin' AND m.status = 'active' AND u.disabled = 0 AND mr.user_id <> ?",
            {company_id, user_id});
        const bool is_admin = db_.query_one(
                                     "SELECT 1 FROM membership_roles WHERE company_id = ? AND user_id = ? "
                                     "AND role_slug = 'admin'",
                                     {company_id, user_id})
                                  .has_value();
        // Both conditions are needed: a mechanic may change roles even if no other administrator
        // is counted, since that takes no administrator away. Returning here comes before the
        // first write.
        if (is_admin && others->integer(0) == 0) return false;
    }
    db_.execute("DELETE FROM membership_roles WHERE company_id = ? AND user_id = ?", {company_id, user_id});
    // The old rows are gone by now, so the new list is the whole set. OR IGNORE tolerates repeats:
    // {"mechanic", "mechanic"} stores one row.
    for (const auto& role : roles) {
        db_.execute(
            "INSERT OR IGNORE INTO membership_roles (company_id, user_id, role_slug) VALUES (?, ?, ?)",
            {company_id, user_id, role});
    }
    // Raised on every successful call, even if the roles are the same, so a client holding version
    // 3 can tell from 4 that its rights need reloading.
    db_.execute("UPDATE memberships SET caps_version = caps_version + 1 WHERE company_id = ? AND user_id = ?",
                {company_id, user_id});
    tx.commit();
    return true;
}

// Tests for equality with the current version, not for an earlier or later one. A membership that
// has accepted nothing holds NULL, which never equals the constant, so it counts as not accepted.
bool Directory::pdn_accepted(const std::string& company_id, std::int64_t user_id) {
    return db_
        .query_one(
            "SELECT 1 FROM memberships WHERE company_id = ? AND user_id = ? AND pdn_accepted_version = ?",
            {company_id, user_id, std::string(kPdnPolicyVersion)})
        .has_value();
}

// Consent is kept per membership, so a person in two companies accepts in each. Accepting again
// overwrites the time, and without a membership row nothing is written.
void Directory::accept_pdn(const std::string& company_id, std::int64_t user_id) {
    db_.execute(
        "UPDATE memberships SET pdn_accepted_version = ?, pdn_accepted_at = ? WHERE company_id = ? AND "
        "user_id = ?",
        {std::string(kPdnPolicyVersion), now_iso(), company_id, user_id});
}

bool Directory::role_exists(const std::string& company_id, const std::string& slug) {
    return db_.query_one("SELECT 1 FROM roles WHERE company_id = ? AND slug = ?", {company_id, slug})
        .has_value();
}

}  // namespace velmo::accounts
