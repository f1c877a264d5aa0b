#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/database.h"

namespace velmo::team {

struct Invitation {
    std::int64_t id = 0;
    std::string company_id;
    std::int64_t user_id = 0;
    std::vector<std::string> roles;
};

// Personal invitations. Only the hash of a link's token is kept.
class Invitations {
  public:
    explicit Invitations(store::Database& db) : db_(db) {}

    // A new invitation; returns the token for the e-mailed link.
    std::string create(const std::string& company_id, std::int64_t user_id,
                       const std::vector<std::string>& roles, std::int64_t invited_by);
    // An invitation whose link still works.
    std::optional<Invitation> pending(const std::string& token);
    void accept(std::int64_t id);

    static constexpr std::int64_t kLifetimeSeconds = std::int64_t{7} * 24 * 3600;

  private:
    store::Database& db_;
};

// The address of an invitation's page for its token.
std::string invitation_link(const std::string& origin, const std::string& token);

}  // namespace velmo::team
