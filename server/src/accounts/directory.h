#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "store/database.h"

namespace velmo::accounts {

// The version of the personal-data processing policy people consent to; a new version asks again.
inline constexpr const char* kPdnPolicyVersion = "2024-09-01";

struct User {
    std::int64_t id = 0;
    std::string email;
    std::string name;
    std::optional<std::string> phone;
    std::optional<std::string> avatar_url;
    std::string password_hash;
    bool password_change_required = false;
    bool disabled = false;
    std::string created_at;
};

struct Membership {
    std::string company_id;
    std::string company_name;
    bool company_suspended = false;
};

struct Capabilities {
    std::int64_t version = 0;
    std::vector<std::string> perms;
    std::vector<std::string> performer_role_slugs;
};

// Companies, users, memberships and roles. Every read that concerns a company takes its id, so callers
// always scope by the caller's company.
class Directory {
  public:
    explicit Directory(store::Database& db) : db_(db) {}

    std::optional<User> user_by_login(const std::string& login);
    std::optional<User> user_by_id(std::int64_t id);
    std::vector<Membership> active_memberships(std::int64_t user_id);
    std::optional<std::string> company_name(const std::string& company_id);
    bool is_member(const std::string& company_id, std::int64_t user_id);

    std::vector<std::string> role_slugs(const std::string& company_id, std::int64_t user_id);
    Capabilities capabilities(const std::string& company_id, std::int64_t user_id);
    bool has_right(const std::string& company_id, std::int64_t user_id, const std::string& right);

    // The user as the cabinet reads it: id, email, login, name, phone, avatarUrl, availableRoles,
    // passwordChangeRequired, company, companyName, createdAt.
    nlohmann::json user_view(const std::string& company_id, std::int64_t user_id);

    // The active members of the company, sorted by name: id, name, email, login, phone, avatarUrl,
    // availableRoles.
    nlohmann::json members(const std::string& company_id);

    // Creating (seed, later registration). A company starts with the default roles.
    void create_company(const std::string& id, const std::string& name);
    std::int64_t create_user(const std::string& email, const std::string& name,
                             const std::string& password_hash);
    void add_member(const std::string& company_id, std::int64_t user_id,
                    const std::vector<std::string>& roles);

    // Replaces a member's roles and moves the capabilities version on; false (nothing changed) when that
    // would leave the company without an active administrator. Unknown roles are refused by the caller.
    bool set_roles(const std::string& company_id, std::int64_t user_id,
                   const std::vector<std::string>& roles);
    bool pdn_accepted(const std::string& company_id, std::int64_t user_id);
    void accept_pdn(const std::string& company_id, std::int64_t user_id);

    bool role_exists(const std::string& company_id, const std::string& slug);

  private:
    store::Database& db_;
};

}  // namespace velmo::accounts
