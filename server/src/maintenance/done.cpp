/*
 * Gathers the done works of a month by passing one set through the registered readers, each adding
 * what it knows. The readers live in a process-wide map guarded by a mutex.
 */
#include "maintenance/done.h"

#include <map>
#include <mutex>

namespace velmo::maintenance {

namespace {

std::mutex& registry_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, DoneReader>& registry() {
    static std::map<std::string, DoneReader> readers;
    return readers;
}

}  // namespace

void add_done_source(const std::string& name, DoneReader reader) {
    const std::lock_guard lock(registry_mutex());
    registry()[name] = std::move(reader);
}

DoneWorks done_works(store::Database& db, const std::string& company_id, const std::string& period) {
    std::map<std::string, DoneReader> readers;
    {
        const std::lock_guard lock(registry_mutex());
        // The map is copied so that the readers query the database without holding the lock.
        readers = registry();
    }
    DoneWorks done;
    for (const auto& [_, reader] : readers) reader(db, company_id, period, done);
    return done;
}

}  // namespace velmo::maintenance
