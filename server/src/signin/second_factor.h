#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/database.h"

namespace velmo::signin {

// The second factors of an account: an authenticator application (with single-use recovery codes) and
// the additional ("cloud") password.
class SecondFactor {
  public:
    SecondFactor(store::Database& db, std::string key) : db_(db), key_(std::move(key)) {}

    bool has_totp(std::int64_t user_id);
    // A code of the authenticator application; each time step is accepted once.
    bool check_totp(std::int64_t user_id, const std::string& code, std::int64_t unix_seconds);
    // Spends a recovery code.
    bool use_recovery_code(std::int64_t user_id, const std::string& code);

    struct Enrolment {
        std::string secret;  // raw bytes
        std::vector<std::string> recovery_codes;
    };
    Enrolment enable_totp(std::int64_t user_id);

    // The hint of the additional password; nothing when the account has none.
    std::optional<std::string> cloud_password_hint(std::int64_t user_id);
    bool check_cloud_password(std::int64_t user_id, const std::string& password);
    void set_cloud_password(std::int64_t user_id, const std::string& password, const std::string& hint);

    static constexpr int kRecoveryCodes = 8;

  private:
    std::string seal(const std::string& secret) const;
    std::optional<std::string> unseal(const std::string& sealed) const;
    std::string recovery_hash(std::int64_t user_id, const std::string& code) const;

    store::Database& db_;
    std::string key_;
};

}  // namespace velmo::signin
