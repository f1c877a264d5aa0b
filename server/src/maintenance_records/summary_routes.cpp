/*
 * Answers a single GET with three setup figures: whether the company has configured plan settings,
 * how many working lifts have no maintenance cycle, and how many houses with such lifts have no
 * primary mechanic. An optional objectId narrows the two counts but not the flag. It only reads.
 */
#include "http/json.h"
#include "maintenance_records/routes.h"
#include "objects/access.h"
#include "store/database.h"

namespace velmo::maintenance_records {

void add_summary_routes(http::Router& router, Services& services) {
    // How far the plan that feeds the journals is set up (the hub and the empty journal read it).
    router.add("GET", "/journals/summary", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        objects::require_any(services, who,
                             {"maintenance.view", "maintenance.plan", "inspection.view", "tickets.list",
                              "keys.view", "journals.preview"});
        const auto query = call.query();
        const auto it = query.find("objectId");
        // A missing objectId and an empty one both mean the whole company.
        const std::string object = it == query.end() ? std::string() : it->second;
        std::string scope;
        // The order must follow the placeholders: the company comes first, and the object is added
        // only together with the scope text that holds its "?". Both counts below share this list.
        std::vector<store::Value> params{who.company_id};
        if (!object.empty()) {
            scope = " AND l.object_id = ?";
            params.push_back(object);
        }
        // COUNT gives one row even when nothing matches, so the result is read without a null
        // check.
        const bool configured =
            services.db
                .query_one("SELECT COUNT(*) FROM maintenance_plan_settings WHERE company_id = ? AND configured = 1",
                           {who.company_id})
                ->integer(0) > 0;
        // Lifts with decommissioned_at set are left out, so a retired lift does not keep the setup
        // looking incomplete.
        const auto without_cycle =
            services.db
                .query_one("SELECT COUNT(*) FROM lifts l WHERE l.company_id = ? AND l.decommissioned_at IS NULL" +
                               scope +
                               " AND NOT EXISTS (SELECT 1 FROM maintenance_cycles c WHERE c.company_id = "
                               "l.company_id AND c.lift_id = l.id)",
                           params)
                ->integer(0);
        // A house counts once it has a lift to serve.
        const auto without_mechanic =
            services.db
                .query_one("SELECT COUNT(DISTINCT l.object_id) FROM lifts l WHERE l.company_id = ? AND "
                           "l.decommissioned_at IS NULL" +
                               scope +
                               " AND NOT EXISTS (SELECT 1 FROM object_mechanics m WHERE m.company_id = "
                               "l.company_id AND m.object_id = l.object_id AND m.is_primary = 1)",
                           params)
                ->integer(0);
        // The two counts have different units: three working lifts in one house, with neither
        // cycles nor a primary mechanic, give liftsWithoutCycle 3 and housesWithoutMechanic 1.
        return http::json_response(nlohmann::json{{"setup",
                                                   {{"configured", configured},
                                                    {"liftsWithoutCycle", without_cycle},
                                                    {"housesWithoutMechanic", without_mechanic}}}});
    });
}

}  // namespace velmo::maintenance_records
