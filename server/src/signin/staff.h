#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "store/database.h"

namespace velmo::signin {

// Operators of the service's own back office. Their sessions are opaque random tokens of their own
// table, so a staff token is never accepted as a company member's access token.
struct StaffOperator {
    std::int64_t id = 0;
    std::string login;
    std::string name;
    std::string role;  // "superadmin" or "support"
    std::string password_hash;
    bool disabled = false;
};

class StaffOperators {
  public:
    explicit StaffOperators(store::Database& db) : db_(db) {}

    std::optional<StaffOperator> by_login(const std::string& login);
    std::int64_t create(const std::string& login, const std::string& name, const std::string& role,
                        const std::string& password_hash);
    // The staff sign-in result: staff, token, role, refresh_token, expires_in, identifier.
    nlohmann::json open_session(const StaffOperator& staff);

    static constexpr std::int64_t kSessionSeconds = 28'800;
    static constexpr std::int64_t kRefreshSeconds = std::int64_t{30} * 24 * 3600;

  private:
    store::Database& db_;
};

}  // namespace velmo::signin
