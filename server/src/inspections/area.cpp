/*
 * Plugs inspections into the application: it registers hooks with the maintenance and objects
 * code, then returns the area's migrations, demo seed and routes.
 */
#include "inspections/area.h"

#include "inspections/completion.h"
#include "inspections/migrations.h"
#include "inspections/routes.h"
#include "inspections/seed.h"
#include "maintenance/completers.h"
#include "maintenance/done.h"
#include "objects/references.h"

namespace velmo::inspections {

app::Area area(const app::AreaContext& /*context*/) {
    // A month's inspection is done once a row of it is done; a voided row leaves it due again.
    maintenance::add_done_source("inspections", [](store::Database& db, const std::string& company_id,
                                                   const std::string& period, maintenance::DoneWorks& done) {
        // DISTINCT yields each lift once, however many done rows it has in the month.
        for (const auto& row : db.query("SELECT DISTINCT lift_id FROM inspections WHERE company_id = ? AND "
                                        "period = ? AND status = 'done'",
                                        {company_id, period})) {
            // The same word "inspection" names the completer below and is what
            // complete_occurrence() looks for in a work's `produces`, so a change must reach all
            // three.
            done.emplace(row.text(0), "inspection");
        }
    });
    // Lets maintenance complete an inspection through the handler in completion.cpp, without a
    // route of its own here.
    maintenance::add_work_completer("inspection", complete_occurrence_call);
    objects::add_lift_reference({"inspections", "lift_id", "У лифта есть записи в журнале осмотров"});
    return {
        .name = "inspections",
        .migrations = migrations(),
        .seed = seed_demo,
        .routes =
            [](http::Router& router, Services& services) {
                add_routes(router, services);
                add_export_routes(router, services);
            },
        .test_routes = {},
    };
}

}  // namespace velmo::inspections
