/*
 * Wires the org area into the application. Building the area has side effects: it registers the
 * set-up checks for the company's details and team, and gives the journals a reader for their
 * signatories, before returning migrations, seed and route callbacks. The registered lambdas
 * capture nothing and get the database and company on each call, so they hold no state of their
 * own.
 */
#include "org/area.h"

#include "journals/signatories.h"
#include "org/migrations.h"
#include "org/onboarding.h"
#include "org/profile.h"
#include "org/routes.h"
#include "org/seed.h"

namespace velmo::org {

namespace {

// The set-up steps this area answers for: the company's details and the team.
void add_own_onboarding_checks() {
    // The count is the number of filled fields, so a company with four of the six gets {false, 4}.
    add_onboarding_check({"org_profile", [](store::Database& db, const std::string& company) {
                              const auto profile = profile_completeness(db, company);
                              return StepProgress{profile.filled == profile.asked, profile.filled};
                          }});
    // Done once someone besides the first administrator works in the company.
    add_onboarding_check({"team", [](store::Database& db, const std::string& company) {
                              // COUNT(*) yields a row even when nobody matches, so the result is
                              // dereferenced without a check. One active member gives {false, 1},
                              // two give {true, 2}.
                              const auto n = db.query_one(
                                                   "SELECT COUNT(*) FROM memberships WHERE company_id = ? "
                                                   "AND status = 'active'",
                                                   {company})
                                                 ->integer(0);
                              return StepProgress{n > 1, n};
                          }});
}

// The statutory journals print who certifies them from the profile's responsible persons.
void read_signatories_for_journals() {
    journals::set_signatory_reader([](store::Database& db, const std::string& company) {
        const auto view = profile_view(db, company)["signatories"];
        std::vector<journals::Signatory> out;
        // The order is fixed, operation first. A role with no saved row still gives an entry, with
        // empty name and position.
        for (const char* role : {"operation", "maintenance"}) {
            const auto& person = view[role];
            // Reading a missing key of a const json is undefined, and get throws on a non-text
            // value, hence the tests before it.
            const auto text = [&](const char* key) {
                return person.is_object() && person.contains(key) && person[key].is_string() ? person[key].get<std::string>()
                                                                                            : std::string();
            };
            out.push_back({"", text("fullName"), text("position")});
        }
        return out;
    });
}

}  // namespace

app::Area area(const app::AreaContext& /*context*/) {
    add_own_onboarding_checks();
    read_signatories_for_journals();
    return {
        .name = "org",
        .migrations = migrations(),
        .seed = [](const app::SeedContext& seed) { seed_demo(seed.db); },
        .routes = add_routes,
        .test_routes = add_test_routes,
    };
}

}  // namespace velmo::org
