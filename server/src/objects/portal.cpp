/*
 * Reads and switches resident pages, with one public_portals row per company, target kind and
 * target id; switching ends with the same read that serves a plain lookup.
 */
#include "objects/portal.h"

#include "common/clock.h"
#include "common/crypto.h"

namespace velmo::objects {

nlohmann::json portal_view(store::Database& db, const std::string& company_id, const std::string& kind,
                           const std::string& target_id) {
    const auto row = db.query_one(
        "SELECT enabled, token FROM public_portals WHERE company_id = ? AND target_kind = ? AND target_id = ?",
        {company_id, kind, target_id});
    if (!row) return {{"enabled", false}, {"token", nullptr}};
    return {{"enabled", row->flag(0)}, {"token", row->text(1)}};
}

nlohmann::json set_portal(store::Database& db, const std::string& company_id, const std::string& kind,
                          const std::string& target_id, bool enabled) {
    const std::string now = now_iso();
    auto tx = db.transaction();
    // The update leaves the token alone, and its row count tells whether the page has ever been
    // made.
    const auto changed = db.execute(
        "UPDATE public_portals SET enabled = ?, updated_at = ? WHERE company_id = ? AND target_kind = ? AND "
        "target_id = ?",
        {std::int64_t{enabled ? 1 : 0}, now, company_id, kind, target_id});
    // Switching off a page that was never made writes nothing, so no token appears and the view
    // stays {false, null}.
    if (changed == 0 && enabled) {
        db.execute(
            "INSERT INTO public_portals (company_id, target_kind, target_id, token, enabled, created_at, updated_at) "
            "VALUES (?, ?, ?, ?, 1, ?, ?)",
            {company_id, kind, target_id, random_token(18), now, now});
    }
    tx.commit();
    // Read after the commit, so the answer shows the stored token, old or new.
    return portal_view(db, company_id, kind, target_id);
}

}  // namespace velmo::objects
