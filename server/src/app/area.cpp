/*
 * Joins the migrations of all areas into one list and runs each area's seed step once per data
 * folder. The seed_steps table is the memory between runs: an area whose name is already in it is
 * skipped, so a renamed area would seed again.
 */
#include "app/area.h"

#include "common/clock.h"

namespace velmo::app {

std::vector<store::Migration> all_migrations(const std::vector<Area>& areas) {
    std::vector<store::Migration> all;
    for (const Area& area : areas) all.insert(all.end(), area.migrations.begin(), area.migrations.end());
    return all;
}

std::vector<std::string> run_seed_steps(const std::vector<Area>& areas, const SeedContext& context) {
    auto& db = context.db;
    // Steps are recorded per area, so an area added later still seeds into an existing demo folder.
    db.run_script("CREATE TABLE IF NOT EXISTS seed_steps (area TEXT PRIMARY KEY, seeded_at TEXT NOT NULL)");
    std::vector<std::string> ran;
    for (const Area& area : areas) {
        if (!area.seed) continue;
        if (db.query_one("SELECT 1 FROM seed_steps WHERE area = ?", {area.name})) continue;
        auto tx = db.transaction();
        area.seed(context);
        // Written only after the seed has returned: a step that throws leaves no record and is
        // tried again at the next run.
        db.execute("INSERT INTO seed_steps (area, seeded_at) VALUES (?, ?)", {area.name, now_iso()});
        tx.commit();
        ran.push_back(area.name);
    }
    return ran;
}

}  // namespace velmo::app
