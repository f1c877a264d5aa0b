#include "store/migrations.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>

#include "common/clock.h"

namespace velmo::store {

void migrate(Database& db, std::vector<Migration> migrations) {
    std::sort(migrations.begin(), migrations.end(),
              [](const Migration& a, const Migration& b) { return a.version < b.version; });
    const auto clash =
        std::adjacent_find(migrations.begin(), migrations.end(),
                           [](const Migration& a, const Migration& b) { return a.version == b.version; });
    if (clash != migrations.end()) {
        throw std::logic_error("two migrations share version " + std::to_string(clash->version));
    }

    db.run_script(
        "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, applied_at TEXT NOT "
        "NULL)");
    // Areas own version blocks and land in any order, so a migration runs when it has not run yet, not
    // only when it is newer than the newest one applied.
    std::set<int> applied;
    for (const auto& row : db.query("SELECT version FROM schema_migrations")) {
        applied.insert(static_cast<int>(row.integer(0)));
    }
    for (const int version : applied) {
        const bool known = std::any_of(migrations.begin(), migrations.end(),
                                       [version](const Migration& m) { return m.version == version; });
        if (!known) {
            throw std::runtime_error("the data folder was written by a newer version (schema " +
                                     std::to_string(version) + ")");
        }
    }
    for (const Migration& m : migrations) {
        if (applied.count(m.version) != 0) continue;
        auto tx = db.transaction();
        db.run_script(m.sql);
        db.execute("INSERT INTO schema_migrations (version, applied_at) VALUES (?, ?)",
                   {std::int64_t{m.version}, now_iso()});
        tx.commit();
    }
}

}  // namespace velmo::store
