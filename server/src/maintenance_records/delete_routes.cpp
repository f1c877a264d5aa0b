/*
 * Marks a batch of maintenance records as deleted for the caller and returns the ids that were
 * refused. The body is validated in full first, then the ids are handled one by one inside a
 * single transaction, so one refused id does not stop the others. Rows actually marked are
 * collected along with their months, and both are announced after the commit.
 */
#include <set>

#include "common/clock.h"
#include "common/encoding.h"
#include "http/json.h"
#include "maintenance/errors.h"
#include "maintenance_records/records.h"
#include "maintenance_records/routes.h"
#include "objects/access.h"

namespace velmo::maintenance_records {

namespace {

using nlohmann::json;

// One bad id rejects the whole request before a row is touched. Duplicates are let through: the
// second one finds deleted_at already set and is skipped in the loop.
std::vector<std::string> ids_of(const json& body) {
    const auto it = body.find("ids");
    if (it == body.end() || !it->is_array() || it->empty() || it->size() > 200)
        throw maintenance::invalid("ids", "1 to 200 record ids");
    std::vector<std::string> ids;
    for (const auto& id : *it) {
        if (!id.is_string() || id.get_ref<const std::string&>().empty())
            throw maintenance::invalid("ids", "must be record ids");
        ids.push_back(id.get<std::string>());
    }
    return ids;
}

}  // namespace

void add_delete_routes(http::Router& router, Services& services) {
    // The journal's "delete": rows are statutory, so the row stays and only learns who deleted it and when.
    router.add("DELETE", "/maintenance", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        // The wider right makes the narrower one unnecessary; with the narrower one alone, the
        // loop accepts just the rows the caller performed.
        const bool any = holds(services, who, "maintenance.delete.any");
        if (!any && !holds(services, who, "maintenance.delete.own"))
            throw refusal(403, "forbidden", "forbidden: no right to delete records", "Нет доступа к этому разделу");
        const auto body = http::json_body(call.request);
        const auto ids = ids_of(body);
        std::optional<std::string> reason;
        if (const auto it = body.find("reason"); it != body.end() && !it->is_null()) {
            if (!it->is_string()) throw maintenance::invalid("reason", "must be text");
            std::string text(trim(it->get_ref<const std::string&>()));
            if (text.size() > 500) throw maintenance::invalid("reason", "at most 500 bytes");
            if (!text.empty()) reason = std::move(text);
        }
        const bool sees = sees_all(services, who);

        json refused = json::array();
        std::vector<std::string> deleted;
        std::set<std::string> periods;
        auto tx = services.db.transaction();
        // Taken once, so the whole batch carries the same time and the same name.
        const auto now = now_iso();
        const auto name = member_name(services.db, who.company_id, who.user_id);
        for (const auto& id : ids) {
            const auto row = find(services.db, who.company_id, id);
            // Column 10 holds the performer and can be null, so it is tested before it is read.
            const bool performer = row && !row->is_null(10) && row->integer(10) == who.user_id;
            const bool visible =
                row && (sees || performer || (row->is_null(10) && !row->is_null(21) && row->integer(21) == who.user_id));
            // Unknown, hidden and forbidden ids end up in the same list, so the answer does not
            // reveal which of them exist. Being the user in column 21 of a row without a performer
            // makes it visible, but deleting it still needs maintenance.delete.any.
            if (!visible || (!any && !performer)) {
                refused.push_back(id);
                continue;
            }
            if (!row->is_null(25)) continue;  // already deleted: the first delete stands
            services.db.execute(
                "UPDATE maintenance_records SET deleted_at = ?, deleted_by = ?, deleted_by_name = ?, "
                "delete_reason = ?, updated_at = ? WHERE company_id = ? AND id = ? AND deleted_at IS NULL",
                {now, who.user_id, name, reason ? store::Value(*reason) : store::Value(nullptr), now,
                 who.company_id, id});
            deleted.push_back(id);
            // A set, so three rows of "2024-03" lead to one plan announcement.
            periods.insert(row->text(8));
        }
        tx.commit();
        if (!deleted.empty()) {
            objects::announce(services, who.company_id, "maintenance_records", {{"ids", deleted}});
            for (const auto& period : periods)
                objects::announce(services, who.company_id, "maintenance_plan", {{"period", period}});
        }
        return http::json_response(json{{"refusedIds", refused}});
    });
}

}  // namespace velmo::maintenance_records
