/*
 * Registers three set-up checks, each a callback that counts one company's rows at the time it is
 * called and returns a done flag with a progress number.
 */
#include "objects/onboarding.h"

#include "org/onboarding.h"

namespace velmo::objects {

void add_onboarding_checks() {
    org::add_onboarding_check(
        {"objects", [](store::Database& db, const std::string& company) {
             const auto n =
                 db.query_one("SELECT COUNT(*) FROM objects WHERE company_id = ?", {company})->integer(0);
             return org::StepProgress{n > 0, n};
         }});
    org::add_onboarding_check(
        {"lifts", [](store::Database& db, const std::string& company) {
             // Decommissioned lifts do not count, so a company whose lifts are all out of service
             // has not done this step.
             const auto n =
                 db.query_one("SELECT COUNT(*) FROM lifts WHERE company_id = ? AND decommissioned_at IS NULL",
                              {company})
                     ->integer(0);
             return org::StepProgress{n > 0, n};
         }});
    // Done when every object has its mechanic; counts the objects that have one.
    org::add_onboarding_check({"mechanics", [](store::Database& db, const std::string& company) {
                                   // The LEFT JOIN keeps objects without a primary mechanic, and
                                   // COUNT(DISTINCT m.object_id) skips their NULLs. Three objects,
                                   // two of them with a primary, give 3 and 2: not done, progress
                                   // 2.
                                   const auto row = db.query_one(
                                       "SELECT COUNT(DISTINCT o.id), COUNT(DISTINCT m.object_id) FROM "
                                       "objects o LEFT JOIN object_mechanics m "
                                       "ON m.object_id = o.id AND m.company_id = o.company_id AND "
                                       "m.is_primary = 1 WHERE o.company_id = ?",
                                       {company});
                                   const auto objects = row->integer(0);
                                   const auto covered = row->integer(1);
                                   // Without the objects > 0 test an empty company would pass,
                                   // because 0 equals 0.
                                   return org::StepProgress{objects > 0 && covered == objects, covered};
                               }});
}

}  // namespace velmo::objects
