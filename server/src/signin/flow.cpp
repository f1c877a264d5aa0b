/*
 * Decides what a person must do next once a first factor has passed. proceed() runs its checks in
 * a fixed order: account, authenticator code, cloud password, company, session. Each unfinished
 * step returns early with a continuation token that records the level reached, and a later call
 * with that level skips what has been passed.
 */
#include "signin/flow.h"

#include <nlohmann/json.hpp>

#include "accounts/directory.h"
#include "accounts/sessions.h"
#include "http/errors.h"

namespace velmo::signin {

Flow::Flow(Services& s, const SigninConfig& config)
    : services(s), continuations(s.db), factors(s.db, config.key), throttle(s.db) {}

nlohmann::json Flow::proceed(std::int64_t user_id, const std::optional<std::string>& company, int level,
                             std::string_view device) {
    accounts::Directory directory(services.db);
    const auto user = directory.user_by_id(user_id);
    // Checked on each call, so an account disabled between two steps cannot finish signing in.
    if (!user || user->disabled) {
        throw http::ApiError(403, "auth/account_disabled",
                             "Аккаунт отключен. Обратитесь к администратору компании.");
    }
    if (level < kTotpPassed && factors.has_totp(user_id)) {
        return {{"requires_totp", true},
                {"totp_token", continuations.create(user_id, "totp", level, company)}};
    }
    if (level < kAllFactors) {
        if (const auto hint = factors.cloud_password_hint(user_id)) {
            // Stores kTotpPassed even when the account has no authenticator, since that step is
            // settled by now and must not be asked for again.
            return {{"requires_2fa_password", true},
                    {"totp_token", continuations.create(user_id, "2fa_password", kTotpPassed, company)},
                    {"hint", *hint}};
        }
    }
    const auto memberships = directory.active_memberships(user_id);
    if (memberships.empty()) {
        throw http::ApiError(403, "auth/no_company",
                             "Аккаунт не привязан к компании. Доступ выдает администратор компании.");
    }
    std::string chosen;
    // A requested company counts only if it is among the active memberships. An empty string is
    // treated as no request.
    if (company && !company->empty()) {
        for (const auto& m : memberships) {
            if (m.company_id == *company) chosen = m.company_id;
        }
        if (chosen.empty())
            throw http::ApiError(403, "auth/company_forbidden", "Нет доступа к выбранной компании.");
    } else if (memberships.size() == 1) {
        chosen = memberships.front().company_id;
    } else {
        nlohmann::json companies = nlohmann::json::array();
        for (const auto& m : memberships) {
            companies.push_back({{"schema_name", m.company_id}, {"company_name", m.company_name}});
        }
        // Both factors are done here, so the level is kAllFactors and the next call goes straight
        // to the company check.
        return {{"requires_company_selection", true},
                {"companies", companies},
                {"totp_token", continuations.create(user_id, "company", kAllFactors, std::nullopt)}};
    }
    return services.sessions.open(user_id, chosen, device);
}

}  // namespace velmo::signin
