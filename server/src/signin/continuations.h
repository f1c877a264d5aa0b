#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "store/database.h"

namespace velmo::signin {

// How far a sign-in has come: the first factor only, the authenticator code too, or every factor.
enum Level : int { kFirstFactor = 0, kTotpPassed = 1, kAllFactors = 2 };

// A sign-in in progress, named by the continuation token the client holds ("totp_token").
struct Continuation {
    std::string token_hash;
    std::int64_t user_id = 0;
    std::string stage;  // "totp", "2fa_password" or "company"
    int level = kFirstFactor;
    std::optional<std::string> company;
    int attempts = 0;
};

class Continuations {
  public:
    explicit Continuations(store::Database& db) : db_(db) {}

    // A new continuation for the next stage; returns its token (only its hash is kept).
    std::string create(std::int64_t user_id, const std::string& stage, int level,
                       const std::optional<std::string>& company);
    // A live continuation of this token; expired ones are removed on the way.
    std::optional<Continuation> find(const std::string& token);
    // Counts a wrong answer; false when that spent the continuation.
    bool count_failure(const Continuation& continuation);
    void drop(const Continuation& continuation);

    static constexpr int kMaxAttempts = 5;
    static constexpr std::int64_t kLifetimeSeconds = 600;

  private:
    store::Database& db_;
};

}  // namespace velmo::signin
