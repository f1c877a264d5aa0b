#pragma once

#include <optional>
#include <string>

#include "store/database.h"

namespace velmo::team {

struct TeamLink {
    std::string company_id;
    std::string token;
    std::string role;
    bool enabled = false;
};

// The company's team link: whoever holds it joins the company with its role at once.
class TeamLinks {
  public:
    explicit TeamLinks(store::Database& db) : db_(db) {}

    std::optional<TeamLink> of_company(const std::string& company_id);
    // An enabled link only.
    std::optional<TeamLink> live(const std::string& token);
    // A new token with this role; the old one stops working. The caller checks the role.
    TeamLink rotate(const std::string& company_id, const std::string& role, std::int64_t by);
    void disable(const std::string& company_id, std::int64_t by);

    // A link grants its role to anyone holding it, so it never grants a managing role.
    static bool role_allowed(const std::string& role) { return role != "admin" && role != "director"; }

  private:
    store::Database& db_;
};

}  // namespace velmo::team
