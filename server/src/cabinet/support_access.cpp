/*
 * Serves one test route that issues a read-only token for a company. The handler first makes sure
 * that the company exists and the lifetime is in range, then lets acting_member settle whose id
 * the token carries, and only then asks the signer for it.
 */
#include "cabinet/support_access.h"

#include <nlohmann/json.hpp>

#include "accounts/directory.h"
#include "accounts/tokens.h"
#include "common/encoding.h"
#include "http/errors.h"
#include "http/json.h"
#include "store/database.h"

namespace velmo::cabinet {

namespace {

// The person a support look acts as: the one named, or the company's first active administrator.
std::int64_t acting_member(store::Database& db, accounts::Directory& directory, const std::string& company,
                           const std::optional<std::string>& login) {
    // A named person needs only to be a member, not an administrator. An unknown login and a user
    // of another company get the same answer.
    if (login) {
        const auto user = directory.user_by_login(to_lower_ascii(trim(*login)));
        if (!user || !directory.is_member(company, user->id)) {
            throw http::errors::not_found("users/not_found", "Пользователь не найден в компании.");
        }
        return user->id;
    }
    // Ordering by user_id makes the choice repeatable: the same administrator is picked as long as
    // the memberships stay as they are.
    const auto row = db.query_one(
        "SELECT m.user_id FROM memberships m JOIN membership_roles mr ON mr.company_id = m.company_id "
        "AND mr.user_id = m.user_id AND mr.role_slug = 'admin' JOIN users u ON u.id = m.user_id "
        "WHERE m.company_id = ? AND m.status = 'active' AND u.disabled = 0 ORDER BY m.user_id LIMIT 1",
        {company});
    if (!row) throw http::errors::not_found("users/not_found", "В компании нет активного администратора.");
    return row->integer(0);
}

}  // namespace

void add_support_access_test_routes(http::Router& router, Services& services) {
    // The handler keeps a reference to services, so they must outlive the router.
    router.add("POST", "/_test/support-access", http::Access::TestControl, [&services](http::Call& call) {
        const auto body = http::json_body(call.request);
        const auto company = http::required_string(body, "company", "company is required");
        accounts::Directory directory(services.db);
        if (!directory.company_name(company)) {
            throw http::errors::not_found("companies/not_found", "Компания не найдена.");
        }
        // Left out, the lifetime is the full 900 seconds, which is also the ceiling: a request can
        // shorten it but not extend it, and 0 or 901 is refused.
        const std::int64_t ttl = body.value("ttlSeconds", kSupportAccessSeconds);
        if (ttl < 1 || ttl > kSupportAccessSeconds) {
            throw http::errors::invalid_field("ttlSeconds", "1 to 900 seconds");
        }
        const auto user_id =
            acting_member(services.db, directory, company, http::optional_string(body, "login"));
        return http::json_response({{"token", services.tokens.issue_read_only(user_id, company, ttl)},
                                    {"expires_in", ttl},
                                    {"company", company}});
    });
}

}  // namespace velmo::cabinet
