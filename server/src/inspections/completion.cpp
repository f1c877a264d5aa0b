/*
 * Closes a lift's inspection for one month, either by finishing a row already in the journal or by
 * first creating one from the maintenance plan. The call handler checks rights and input, runs the
 * closing in a transaction and announces the change after the commit. The closing itself opens no
 * transaction, so that is left to its caller.
 */
#include "inspections/completion.h"

#include "common/crypto.h"
#include "http/json.h"
#include "maintenance/cycle.h"
#include "maintenance/errors.h"
#include "maintenance/plan.h"
#include "objects/access.h"

namespace velmo::inspections {

using nlohmann::json;

// `any` lifts the rule that only the assigned person may close. `plan` may be null; one is then
// built if needed. `period` must already be a valid month, because the result of month_of() is
// used unchecked.
std::string complete_occurrence(Services& services, const http::Caller& who, const std::string& asset,
                                const std::string& period, const Closing& closing, bool any,
                                const maintenance::MonthPlan* plan) {
    const auto lift = lift_snapshot(services.db, who.company_id, asset, true);
    if (!lift) throw maintenance::reason_error(maintenance::ReasonCode::UnknownAsset);
    // Planned rows sort first, then the oldest, so front() is the row to close.
    const auto live = services.db.query(
        "SELECT id, status, inspector_id FROM inspections WHERE company_id = ? AND lift_id = ? AND "
        "period = ? "
        "AND status != 'void' ORDER BY status = 'planned' DESC, created_at",
        {who.company_id, asset, period});
    // Checks every row before choosing: a planned row next to a done one is still refused.
    for (const auto& row : live) {
        if (row.text(1) == "done") throw already_closed();
    }
    std::string id;
    if (!live.empty()) {
        // A planned row of the month: it is the one closed.
        if (!any && !live.front().is_null(2) && live.front().integer(2) != who.user_id) {
            throw refusal(403, "forbidden", "forbidden: not your inspection", "Нет доступа к этому действию");
        }
        id = live.front().text(0);
    } else {
        // Declared outside the `if` so that the plan outlives the pointer to it.
        std::optional<maintenance::MonthPlan> own;
        if (!plan) plan = &own.emplace(services.db, who.company_id, *maintenance::month_of(period));
        const maintenance::Work* work = nullptr;
        for (const auto& candidate : plan->works()) {
            if (candidate.lift->id == asset && candidate.produces == "inspection" && !candidate.dropped)
                work = &candidate;
        }
        if (!work) throw maintenance::reason_error(maintenance::ReasonCode::NoOccurrence);
        if (!any && work->mechanic && *work->mechanic != who.user_id) {
            throw refusal(403, "forbidden", "forbidden: not your inspection", "Нет доступа к этому действию");
        }
        // Inserted as planned, so new and existing rows both go through close_row().
        NewRow row{new_uuid(), *lift, maintenance::date_text(work->day), true, "planned", work->mechanic, {}};
        id = insert_row(services.db, who.company_id, row, who.user_id);
    }
    close_row(services.db, who.company_id, id, closing, who.user_id, user_name(services.db, who.user_id));
    return id;
}

// The plan's occurrence becomes a done row, once per lift and month.
http::Response complete_occurrence_call(Services& services, http::Call& call, const json& body) {
    const auto& who = call.who();
    const bool any = holds(services, who, "inspection.complete.any");
    if (!any && !holds(services, who, "inspection.update")) throw http::errors::forbidden();
    const auto asset = http::required_string(body, "assetId", "Выберите лифт");
    const auto period = http::optional_string(body, "period").value_or("");
    const auto month = maintenance::month_of(period);
    // The length check also refuses a missing period, read as "", and a full date of 10
    // characters.
    if (!month || period.size() != 7) throw invalid("period", "must be YYYY-MM");
    const auto closing = read_closing(services, who, body);

    auto tx = services.db.transaction();
    const auto id = complete_occurrence(services, who, asset, period, closing, any);
    auto record = record_view(*find(services.db, who.company_id, id));
    tx.commit();
    // Sent after the commit, so a listener that reads again finds the closed row.
    objects::announce(services, who.company_id, "inspections", {{"ids", {id}}});
    objects::announce(services, who.company_id, "maintenance_plan", {{"period", period}});
    return http::json_response(201, {{"record", record}});
}

}  // namespace velmo::inspections
