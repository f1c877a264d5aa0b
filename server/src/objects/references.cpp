/*
 * Keeps a process-wide list of tables that may refer to a lift and searches them, in order of
 * registration, for a row that does. The list is shared behind one mutex.
 */
#include "objects/references.h"

#include <mutex>
#include <stdexcept>
#include <vector>

namespace velmo::objects {

namespace {

std::mutex& registry_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<LiftReference>& registry() {
    static std::vector<LiftReference> references;
    return references;
}

bool plain_name(const std::string& name) {
    return !name.empty() && name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") == std::string::npos;
}

}  // namespace

void add_lift_reference(LiftReference reference) {
    // Both names are later joined into SQL text, where they cannot be bound as parameters, hence
    // the check on entry.
    if (!plain_name(reference.table) || !plain_name(reference.lift_column)) {
        throw std::invalid_argument("a lift reference names its table and column in plain lower case");
    }
    const std::lock_guard lock(registry_mutex());
    for (const auto& known : registry()) {
        // Registering the same table and column again keeps the first message.
        if (known.table == reference.table && known.lift_column == reference.lift_column) return;
    }
    registry().push_back(std::move(reference));
}

std::optional<std::string> lift_reference(store::Database& db, const std::string& company_id,
                                          const std::string& lift_id) {
    // Works on a copy, so the mutex is not held while the database is queried.
    std::vector<LiftReference> references;
    {
        const std::lock_guard lock(registry_mutex());
        references = registry();
    }
    for (const auto& reference : references) {
        // SQLite refuses to prepare a query on a missing table, so existence is asked first.
        if (!db.query_one("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", {reference.table})) {
            continue;
        }
        if (db.query_one("SELECT 1 FROM " + reference.table + " WHERE company_id = ? AND " + reference.lift_column +
                             " = ? LIMIT 1",
                         {company_id, lift_id})) {
            return reference.message;
        }
    }
    return std::nullopt;
}

}  // namespace velmo::objects
