/*
 * Answers reads of maintenance records, as a filtered list or one row by id. Both routes first ask
 * for the view or the plan right, then build SQL text and a parameter list side by side, starting
 * from the caller's company. The narrowing to the caller's own rows is appended last, and
 * record_view turns what comes back into JSON. Placeholders are positional, so each piece of SQL
 * and its values have to be added in the same order.
 */
#include "http/json.h"
#include "maintenance/cycle.h"
#include "maintenance/errors.h"
#include "maintenance_records/records.h"
#include "maintenance_records/routes.h"
#include "objects/access.h"

namespace velmo::maintenance_records {

namespace {

using nlohmann::json;

bool yes(const std::map<std::string, std::string>& query, const char* name) {
    const auto it = query.find(name);
    return it != query.end() && (it->second == "1" || it->second == "true");
}

std::string value(const std::map<std::string, std::string>& query, const char* name) {
    const auto it = query.find(name);
    return it == query.end() ? std::string() : it->second;
}

// Rows the caller may see: all, or only those they performed (or wrote, when nobody performed them).
std::string visibility(Services& services, const http::Caller& who, std::vector<store::Value>& params) {
    // Call this exactly where its text joins the SQL: it appends two values, the same user id
    // twice, for the two placeholders it returns. A caller who sees everything adds neither text
    // nor values.
    if (sees_all(services, who)) return "";
    params.push_back(who.user_id);
    params.push_back(who.user_id);
    return " AND (performer_id = ? OR (performer_id IS NULL AND created_by = ?))";
}

}  // namespace

void add_read_routes(http::Router& router, Services& services) {
    router.add("GET", "/maintenance", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        objects::require_any(services, who, {"maintenance.view", "maintenance.plan"});
        const auto query = call.query();
        std::string sql =
            std::string("SELECT ") + kColumns + " FROM maintenance_records WHERE company_id = ?";
        std::vector<store::Value> params{who.company_id};
        const auto month = value(query, "month");
        auto lift = value(query, "lift_id");
        if (lift.empty()) lift = value(query, "liftId");
        const auto ids = value(query, "ids");
        // The filters are tried in this order and the first one given wins, so a lift_id sent
        // along with a month is ignored. The objectId filter counts only together with a month.
        if (!month.empty()) {
            if (month.size() != 7 || !maintenance::month_of(month))
                throw maintenance::invalid("month", "must be YYYY-MM");
            if (yes(query, "byPeriod")) {
                sql += " AND period = ?";
                params.push_back(month);
            } else {
                // Dates are compared as text, so "-31" closes shorter months too: for "2026-02"
                // the range ends at "2026-02-31", and every real February date sorts below it.
                sql += " AND date >= ? AND date <= ?";
                params.push_back(month + "-01");
                params.push_back(month + "-31");
            }
            if (const auto object = value(query, "objectId"); !object.empty()) {
                sql += " AND object_id = ?";
                params.push_back(object);
            }
        } else if (!lift.empty()) {
            sql += " AND lift_id = ?";
            params.push_back(lift);
        } else if (yes(query, "planned")) {
            sql += " AND status = 'planned'";
        } else if (!ids.empty()) {
            std::string marks;
            std::size_t count = 0;
            for (std::size_t at = 0; at <= ids.size();) {
                // A missing comma counts as the end of the text, and empty pieces are skipped:
                // "a,,b" binds "a" and "b" and makes "?, ?". Repeated ids are each counted towards
                // the limit of 200.
                const auto comma = std::min(ids.find(',', at), ids.size());
                if (comma > at) {
                    marks += marks.empty() ? "?" : ", ?";
                    params.push_back(ids.substr(at, comma - at));
                    ++count;
                }
                at = comma + 1;
            }
            if (count == 0 || count > 200) throw maintenance::invalid("ids", "1 to 200 ids");
            sql += " AND id IN (" + marks + ")";
        } else {
            throw maintenance::invalid("query", "month, lift_id, planned or ids is required");
        }
        // A deleted plan never happened; a deleted done row is struck out like a voided one.
        sql += yes(query, "includeVoided") ? " AND (deleted_at IS NULL OR status != 'planned')"
                                           : " AND status != 'voided' AND deleted_at IS NULL";
        sql += visibility(services, who, params);
        sql += " ORDER BY date, created_at, id";
        json list = json::array();
        for (const auto& row : services.db.query(sql, params)) list.push_back(record_view(row));
        return http::json_response(list);
    });

    router.add("GET", "/maintenance/{id}", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        objects::require_any(services, who, {"maintenance.view", "maintenance.plan"});
        std::vector<store::Value> params{who.company_id, call.param("id")};
        const auto sql = std::string("SELECT ") + kColumns +
                         " FROM maintenance_records WHERE company_id = ? AND id = ?" +
                         visibility(services, who, params);
        const auto row = services.db.query_one(sql, params);
        // A row of another company, or one the caller may not see, gives the same 404 as an id
        // that does not exist.
        if (!row) throw not_found();
        return http::json_response(record_view(*row));
    });
}

}  // namespace velmo::maintenance_records
