/*
 * Completes planned works of a month, either one maintenance or the open works of several lifts in
 * one visit. Both entry points check rights and read the input first, then open a transaction,
 * build the MonthPlan inside it and find works through plan_work. Maintenance goes through
 * complete_plan_work, which settles who may close it and which row is used; inspections are handed
 * to the inspections module. Views for the answer are read before the commit, and announcements
 * follow it.
 */
#include <set>

#include "common/clock.h"
#include "common/crypto.h"
#include "http/json.h"
#include "inspections/completion.h"
#include "maintenance/completers.h"
#include "maintenance/cycle.h"
#include "maintenance/errors.h"
#include "maintenance/plan.h"
#include "maintenance_records/records.h"
#include "maintenance_records/routes.h"
#include "objects/access.h"

namespace velmo::maintenance_records {

namespace {

using maintenance::ReasonCode;
using nlohmann::json;

// The 409 for a month whose maintenance already has a completed row, so closing the same work
// twice doesn't produce a second record.
http::ApiError already_completed() {
    return refusal(409, "already_completed", "work already completed", "Работа уже выполнена");
}

// A missing period becomes empty text and is refused like a malformed one. The length test holds
// the input to exactly YYYY-MM, so a full date such as 2024-05-10 fails whatever month_of makes of
// it.
int body_month(const json& body) {
    const auto period = http::optional_string(body, "period").value_or("");
    const auto month = maintenance::month_of(period);
    if (!month || period.size() != 7) throw maintenance::invalid("period", "must be YYYY-MM");
    return *month;
}

// The maintenance work of a lift in a plan month: its planned row is completed, else a row is written
// from the work and completed. Throws when the month's work is already recorded as done or is someone
// else's (without `any`). Returns the row id.
std::string complete_plan_work(Services& services, const http::Caller& who,
                               const maintenance::MonthPlan& plan, const maintenance::Work& work,
                               const Report& report, const std::optional<std::string>& description,
                               bool any) {
    const auto period = plan.period();
    // The comparison in ORDER BY yields 1 for planned rows, so they come first and the oldest of
    // them is at the front. Voided and deleted rows are left out, so they neither block nor
    // receive the completion.
    const auto rows = services.db.query(
        std::string("SELECT id, status, performer_id FROM maintenance_records WHERE company_id = ? AND "
                    "lift_id = ? AND period = ? AND status != 'voided' AND deleted_at IS NULL AND work_type IN ") +
            kMaintenanceKindsSql + " ORDER BY status = 'planned' DESC, created_at",
        {who.company_id, work.lift->id, period});
    // Looks through all rows before one is chosen: a completed row refuses the call even when a
    // planned one sorts ahead of it.
    for (const auto& row : rows) {
        if (row.text(1) == "completed") throw already_completed();
    }
    std::string id;
    if (!rows.empty()) {
        // With a row present, its performer decides ownership, not the plan's mechanic. A row
        // without a performer may be completed by any caller who got this far.
        if (!any && !rows.front().is_null(2) && rows.front().integer(2) != who.user_id)
            throw maintenance::reason_error(ReasonCode::OwnVisitOnly);
        id = rows.front().text(0);
        // Without a new description the text already in the row stays.
        if (description) {
            services.db.execute(
                "UPDATE maintenance_records SET description = ? WHERE company_id = ? AND id = ?",
                {*description, who.company_id, id});
        }
    } else {
        // With no row yet, the plan's mechanic decides instead. An unassigned work is open to the
        // caller, who then becomes its performer.
        if (!any && work.mechanic && *work.mechanic != who.user_id)
            throw maintenance::reason_error(ReasonCode::OwnVisitOnly);
        // Whoever the work was planned for did it, also when a dispatcher records it for them.
        auto row = planned_row(work, period, work.mechanic.value_or(who.user_id));
        row.description = description.value_or(maintenance::work_reason(work));
        id = insert_record(services.db, who.company_id, row, who.user_id);
    }
    // Both paths end here, so a new row is completed the same way as a planned one. This function
    // opens no transaction; the caller must hold one, or a failure here could leave the inserted
    // row behind uncompleted.
    complete_record(services.db, who.company_id, id, report, who.user_id);
    return id;
}

// Returns a pointer into the plan, so the plan must outlive it, or null when the lift has no such
// work or it was dropped. Completed works are returned too: the visit route tests done itself,
// while the single call relies on the row check in complete_plan_work.
const maintenance::Work* plan_work(const maintenance::MonthPlan& plan, const std::string& lift,
                                   const char* produces) {
    for (const auto& work : plan.works()) {
        if (work.lift->id == lift && work.produces == produces && !work.dropped) return &work;
    }
    return nullptr;
}

// POST /maintenance/schedule/complete for `produces` = "maintenance".
http::Response complete_occurrence_call(Services& services, http::Call& call, const json& body) {
    const auto& who = call.who();
    const bool any =
        holds(services, who, "maintenance.update.any") || holds(services, who, "maintenance.complete.any");
    // Without one of the two ".any" rights, "maintenance.update" still lets the caller in, but
    // only for works that pass the ownership checks.
    if (!any && !holds(services, who, "maintenance.update")) throw http::errors::forbidden();
    const auto asset = http::required_string(body, "assetId", "Выберите лифт");
    const int month = body_month(body);
    const auto report = read_report(services, who, body);
    std::optional<std::string> description;
    // Empty text counts as no description, so it can't blank out the text of a planned row.
    if (const auto text = http::optional_string(body, "description"); text && !text->empty()) {
        if (text->size() > 20000) throw maintenance::invalid("description", "at most 20000 bytes");
        description = text;
    }

    auto tx = services.db.transaction();
    maintenance::MonthPlan plan(services.db, who.company_id, month);
    // Looking up the lift first separates an unknown lift from a known one that has no live
    // maintenance this month.
    const auto* lift = plan.lift(asset);
    if (!lift) throw maintenance::reason_error(ReasonCode::UnknownAsset);
    const auto* work = plan_work(plan, asset, "maintenance");
    if (!work) throw maintenance::reason_error(ReasonCode::NoOccurrence);
    const auto id = complete_plan_work(services, who, plan, *work, report, description, any);
    // Read back after completion so that the answer shows the stored state; the row was written in
    // this transaction, so find has it.
    const auto record = record_view(*find(services.db, who.company_id, id));
    tx.commit();
    objects::announce(services, who.company_id, "maintenance_records", {{"ids", {id}}});
    objects::announce(services, who.company_id, "maintenance_plan", {{"period", plan.period()}});
    return http::json_response(201, {{"records", json::array({record})}});
}

// One lift of the visit with its inspection input. The closing is changed later, when the id of
// the maintenance record just completed is put into it.
struct VisitLift {
    std::string asset;
    inspections::Closing closing;
};

}  // namespace

void add_completion_routes(http::Router& router, Services& services) {
    // Registers the single-work handler under its kind instead of adding a route of its own.
    maintenance::add_work_completer("maintenance", complete_occurrence_call);

    // Closes, for every listed lift, the works of one plan month that are still open.
    auto& visit = router.add(
        "POST", "/maintenance/visits/complete", http::Access::Member, [&services](http::Call& call) {
            const auto& who = call.who();
            const bool any = holds(services, who, "maintenance.update.any") ||
                             holds(services, who, "maintenance.complete.any");
            if (!any && !holds(services, who, "maintenance.update")) throw http::errors::forbidden();
            // Missing inspection rights don't refuse the request here. They matter only once a
            // listed lift turns out to have an open inspection, so a maintenance-only visit goes
            // through without them.
            const bool inspect_any = holds(services, who, "inspection.complete.any");
            const bool inspect_own = inspect_any || holds(services, who, "inspection.update");

            const auto body = http::json_body(call.request);
            const auto object = http::required_string(body, "objectId", "Выберите дом");
            const int month = body_month(body);
            // The date only has to parse here; the works to close are chosen by period.
            if (const auto date = http::optional_string(body, "date"); date && !maintenance::day_of(*date))
                throw maintenance::invalid("date", "must be YYYY-MM-DD");
            const auto list = body.find("lifts");
            if (list == body.end() || !list->is_array() || list->empty() || list->size() > 100)
                throw maintenance::invalid("lifts", "must be a list of 1 to 100 lifts");
            std::vector<VisitLift> lifts;
            std::set<std::string> seen;
            for (const auto& item : *list) {
                if (!item.is_object()) throw maintenance::invalid("lifts", "must be a list of lifts");
                const auto asset = http::required_string(item, "assetId", "Выберите лифт");
                json inspection = json::object();
                if (const auto it = item.find("inspection"); it != item.end() && !it->is_null()) {
                    if (!it->is_object()) throw maintenance::invalid("inspection", "must be an object");
                    // Copies just these two fields, so other keys sent inside inspection don't
                    // reach read_closing. A lift without the field is read as an empty object.
                    for (const char* field : {"result", "hasDefects"}) {
                        if (it->contains(field)) inspection[field] = (*it)[field];
                    }
                }
                auto closing = inspections::read_closing(services, who, inspection);
                // For a repeated lift the first entry wins, though later ones are still parsed and
                // can fail the request.
                if (seen.insert(asset).second) lifts.push_back({asset, std::move(closing)});
            }
            const auto report = read_report(services, who, body);

            auto tx = services.db.transaction();
            if (!services.db.query_one("SELECT 1 FROM objects WHERE company_id = ? AND id = ?",
                                       {who.company_id, object}))
                throw maintenance::reason_error(ReasonCode::UnknownObject);
            // All lifts are checked against the object before the first work is closed, so one
            // lift from another house refuses the whole visit.
            for (const auto& lift : lifts) {
                const auto row =
                    services.db.query_one("SELECT object_id FROM lifts WHERE company_id = ? AND id = ?",
                                          {who.company_id, lift.asset});
                if (!row) throw maintenance::reason_error(ReasonCode::UnknownAsset);
                if (row->text(0) != object) throw maintenance::reason_error(ReasonCode::ObjectMismatch);
            }
            maintenance::MonthPlan plan(services.db, who.company_id, month);
            json closed = json::array(), skipped = json::array(), records = json::array(),
                 closed_inspections = json::array();
            std::vector<std::string> record_ids, inspection_ids;
            for (auto& lift : lifts) {
                const auto* maintenance_work = plan_work(plan, lift.asset, "maintenance");
                const auto* inspection_work = plan_work(plan, lift.asset, "inspection");
                // A lift with no live work is listed as skipped instead of failing the visit. A
                // lift whose works are all done already is listed as closed but adds no new
                // records.
                if (!maintenance_work && !inspection_work) {
                    skipped.push_back(lift.asset);
                    continue;
                }
                closed.push_back(lift.asset);
                if (maintenance_work && !maintenance_work->done) {
                    const auto id =
                        complete_plan_work(services, who, plan, *maintenance_work, report, std::nullopt, any);
                    record_ids.push_back(id);
                    // This is why maintenance comes before the inspection: the closing carries the
                    // id of the new record. If the maintenance was already done, the id is not set
                    // here.
                    lift.closing.maintenance_id = id;
                }
                if (inspection_work && !inspection_work->done) {
                    // Thrown before the commit, so works closed earlier in this loop are not
                    // committed either.
                    if (!inspect_own) {
                        throw inspections::refusal(403, "forbidden", "forbidden: not your inspection",
                                                   "Нет доступа к этому действию");
                    }
                    inspection_ids.push_back(inspections::complete_occurrence(
                        services, who, lift.asset, plan.period(), lift.closing, inspect_any, &plan));
                }
            }
            // Views are read after the whole loop, when all works of the visit have reached their
            // final state.
            for (const auto& id : record_ids)
                records.push_back(record_view(*find(services.db, who.company_id, id)));
            for (const auto& id : inspection_ids)
                closed_inspections.push_back(
                    inspections::record_view(*inspections::find(services.db, who.company_id, id)));
            tx.commit();
            // The record lists are announced only when something was added to them. The plan is
            // announced in any case, even when each lift was skipped.
            if (!record_ids.empty())
                objects::announce(services, who.company_id, "maintenance_records", {{"ids", record_ids}});
            if (!inspection_ids.empty())
                objects::announce(services, who.company_id, "inspections", {{"ids", inspection_ids}});
            objects::announce(services, who.company_id, "maintenance_plan", {{"period", plan.period()}});
            return http::json_response({{"closed", std::move(closed)},
                                        {"skipped", std::move(skipped)},
                                        {"records", std::move(records)},
                                        {"inspections", std::move(closed_inspections)}});
        });
    // A resend of the same body under the same key gets the first answer.
    visit.client_id = "idempotencyKey";
}

}  // namespace velmo::maintenance_records
