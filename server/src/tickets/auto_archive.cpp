#include "tickets/auto_archive.h"

#include "common/clock.h"
#include "tickets/access.h"
#include "tickets/book.h"

namespace velmo::tickets {

namespace {
constexpr std::int64_t kArchiveAfterMillis = 24LL * 60 * 60 * 1000;
}

void archive_due(Services& services, const std::string& company_id) {
    const std::string now = now_iso();
    const std::string due_before = iso_instant(now_millis() - kArchiveAfterMillis);
    Book book(services.db, company_id);
    // A cheap look first: most reads find nothing due and take no write lock.
    const auto due = book.select("status = 'completed' AND deleted_at IS NULL AND rejected_at IS NULL AND updated_at <= ?",
                                 {due_before}, "ORDER BY updated_at, id LIMIT 500");
    if (due.empty()) return;
    std::vector<std::string> ids;
    auto tx = services.db.transaction();
    for (const auto& found : due) {
        // Read again inside the transaction: another writer may have moved it meanwhile.
        const auto before = book.find(found.id);
        if (!before || before->status != "completed" || before->deleted || before->rejected ||
            before->updated_at > due_before) {
            continue;
        }
        Ticket after = *before;
        after.status = "archived";
        book.save(after, before, {{"statusChanged", "Auto-archived in 24 hours", "", std::nullopt, std::nullopt}}, now);
        ids.push_back(after.id);
    }
    tx.commit();
    if (!ids.empty()) announce(services, company_id, ids);
}

}  // namespace velmo::tickets
