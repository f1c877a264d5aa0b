/*
 * Plugs the maintenance records into the server: their migrations, demo data and routes, plus two
 * hooks into neighbouring areas. Building the area registers these hooks at once, while the seed
 * and route callbacks run later, when the caller invokes them.
 */
#include "maintenance_records/area.h"

#include "files/file_store.h"
#include "maintenance/done.h"
#include "maintenance_records/migrations.h"
#include "maintenance_records/records.h"
#include "maintenance_records/routes.h"
#include "maintenance_records/seed.h"
#include "objects/references.h"

namespace velmo::maintenance_records {

app::Area area(const app::AreaContext& context) {
    // A month's maintenance is done once a maintenance row of it is completed; a voided or deleted row leaves
    // it due.
    maintenance::add_done_source("maintenance_records", [](store::Database& db, const std::string& company_id,
                                                           const std::string& period,
                                                           maintenance::DoneWorks& done) {
        // Reports each lift once per month, however many completed rows it has, under the kind
        // "maintenance"; inspections are not reported here. Planned rows don't match the status
        // filter and leave the work due.
        for (const auto& row :
             db.query(std::string("SELECT DISTINCT lift_id FROM maintenance_records WHERE company_id = ? AND "
                                  "period = ? AND status = 'completed' AND deleted_at IS NULL AND work_type IN ") +
                          kMaintenanceKindsSql,
                      {company_id, period})) {
            done.emplace(row.text(0), "maintenance");
        }
    });
    objects::add_lift_reference({"maintenance_records", "lift_id", "У лифта есть записи в журнале ТО"});
    return {
        .name = "maintenance_records",
        .migrations = migrations(),
        .seed =
            [files_root = context.data_dir / "files"](const app::SeedContext& seed) {
                // The store is local to the call, and files_root was captured by value, so the
                // callback doesn't depend on the area context still being alive.
                files::FileStore files(files_root, seed.db);
                seed_demo(seed.db, files);
            },
        .routes =
            [](http::Router& router, Services& services) {
                add_read_routes(router, services);
                add_write_routes(router, services);
                add_create_routes(router, services);
                add_delete_routes(router, services);
                add_export_routes(router, services);
                add_summary_routes(router, services);
                add_completion_routes(router, services);
            },
        .test_routes = {},
    };
}

}  // namespace velmo::maintenance_records
