#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "signin/throttle.h"
#include "store/database.h"

namespace velmo::signin {

// Six-digit codes e-mailed to an address, one live code per address, whether or not an account has it yet:
// a code proves that the person reads that mailbox (signing in, registering, joining a team).
class EmailCodes {
  public:
    EmailCodes(store::Database& db, std::string key) : db_(db), key_(std::move(key)) {}

    // A new code for the address; it replaces any earlier one.
    std::string issue(const std::string& email);

    enum class Check { Passed, Wrong, Missing, TooManyTries };
    // Checks a code; `spend` removes it on success. A wrong code counts against the code's tries.
    Check check(const std::string& email, const std::string& code, bool spend);

    // After a spent code found an account without a company: the same code may create one company, once,
    // for a short while. Nothing else accepts it.
    void grant_company_creation(const std::string& email, const std::string& code);
    bool take_company_grant(const std::string& email, const std::string& code);

    static constexpr std::int64_t kLifetimeSeconds = 600;
    static constexpr std::int64_t kGrantSeconds = 900;
    static constexpr int kTries = 5;

  private:
    std::string hash(const std::string& email, const std::string& code) const;

    store::Database& db_;
    std::string key_;
};

// Logins and e-mail addresses are compared trimmed and in lower case.
std::string normal_login(const std::string& text);
// Local part, "@", a domain with a dot; no spaces or control characters; at most 254 characters.
bool email_shaped(const std::string& email);
// The body's `email`, normalised; 400 "auth/invalid_email" when it is not an address.
std::string required_email(const nlohmann::json& body);

// Codes go to any address, so their sending is limited: one a minute per address, and a number per client
// (its network address) in ten minutes. Throws 429 past either.
void limit_code_requests(Throttle& throttle, const std::string& email, const std::string& client);

}  // namespace velmo::signin
