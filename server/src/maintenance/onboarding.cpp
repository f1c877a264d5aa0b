#include "maintenance/onboarding.h"

#include "org/onboarding.h"

namespace velmo::maintenance {

void add_onboarding_checks() {
    // Done when every lift in service has a cycle; counts the lifts that have one.
    org::add_onboarding_check(
        {"cycles", [](store::Database& db, const std::string& company) {
             const auto row = db.query_one(
                 "SELECT COUNT(*), COUNT(c.lift_id) FROM lifts l LEFT JOIN "
                 "(SELECT DISTINCT lift_id FROM maintenance_cycles WHERE company_id = ?) c ON c.lift_id = l.id "
                 "WHERE l.company_id = ? AND l.decommissioned_at IS NULL",
                 {company, company});
             const auto lifts = row->integer(0);
             const auto covered = row->integer(1);
             return org::StepProgress{lifts > 0 && covered == lifts, covered};
         }});
    // Done once the plan is configured and a month has been laid out; counts the laid-out months.
    org::add_onboarding_check(
        {"plan", [](store::Database& db, const std::string& company) {
             const auto configured =
                 db.query_one("SELECT COUNT(*) FROM maintenance_plan_settings WHERE company_id = ? AND configured = 1",
                              {company})
                     ->integer(0);
             const auto months =
                 db.query_one("SELECT COUNT(*) FROM maintenance_plan_months WHERE company_id = ?", {company})
                     ->integer(0);
             return org::StepProgress{configured > 0 && months > 0, months};
         }});
}

}  // namespace velmo::maintenance
