#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "app/services.h"
#include "signin/config.h"
#include "signin/continuations.h"
#include "signin/second_factor.h"
#include "signin/throttle.h"

namespace velmo::signin {

// Where every sign-in method ends: once the first factor has passed, the second factors the account has,
// then the company, then the session.
class Flow {
  public:
    Flow(Services& services, const SigninConfig& config);

    // The next answer for a person at `level`: requires_totp, requires_2fa_password,
    // requires_company_selection (each with a continuation token), or the completed sign-in result.
    nlohmann::json proceed(std::int64_t user_id, const std::optional<std::string>& company, int level,
                           std::string_view device);

    Services& services;
    Continuations continuations;
    SecondFactor factors;
    Throttle throttle;
};

}  // namespace velmo::signin
