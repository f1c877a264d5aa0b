#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "store/database.h"

namespace velmo::signin {

// Sign-ins approved elsewhere: the phone QR code (kind "device"), which the mobile application of a
// signed-in person approves, and the MAX messenger (kind "max"). The page polls until an answer comes.
class Approvals {
  public:
    explicit Approvals(store::Database& db) : db_(db) {}

    struct Started {
        std::string token;
        std::string expires_at;
    };
    Started start(const std::string& kind, std::int64_t lifetime_seconds);

    struct Outcome {
        std::string status;  // "pending", "approved", "rejected" or "expired"
        std::int64_t user_id = 0;
        std::optional<std::string> company;
    };
    // An approved or rejected link answers once and is gone.
    Outcome poll(const std::string& kind, const std::string& token);

    // The decision of the approving side; false when no pending link has this token.
    bool approve(const std::string& token, std::int64_t user_id, const std::optional<std::string>& company);
    bool reject(const std::string& token);

  private:
    store::Database& db_;
};

}  // namespace velmo::signin
