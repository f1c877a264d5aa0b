/*
 * Adds demo registration data on top of companies that must already exist: a user without a
 * company and the INN rows of the demo companies. It does nothing when "demo" is missing or the
 * user is already there, so running it again adds nothing.
 */
#include "registration/seed.h"

#include "accounts/directory.h"
#include "accounts/passwords.h"
#include "common/clock.h"

namespace velmo::registration {

void seed_demo(const app::SeedContext& context) {
    auto& db = context.db;
    accounts::Directory directory(db);
    if (!directory.company_name("demo") || directory.user_by_login("nocompany@velmo.test")) return;
    auto tx = db.transaction();
    // Someone who registered but has no company yet: signing in offers to connect one.
    directory.create_user("nocompany@velmo.test", "Татьяна Белова",
                          accounts::hash_password(context.demo_password));
    for (const auto& [company, inn] : {std::pair{"demo", "6164000011"}, std::pair{"podem", "6155000012"}}) {
        // Skipped when this company is absent, so no INN is recorded for an id without a company.
        if (!directory.company_name(company)) continue;
        db.execute("INSERT INTO registered_companies (company_id, inn, created_at) VALUES (?, ?, ?)",
                   {std::string(company), std::string(inn), now_iso()});
    }
    tx.commit();
}

}  // namespace velmo::registration
