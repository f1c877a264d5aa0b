/*
 * Reads, checks and applies changes to the yearly maintenance cycle of lifts, and reports the
 * cycle each lift follows now. A request body becomes a CycleChange with its scope resolved to
 * lift ids, which apply_cycle_change compares with the rules in force and, when asked to write,
 * stores. Rules are rows of maintenance_cycles that hold from their effective_from month on, so a
 * change replaces rows from its month onward and leaves earlier ones alone. The report combines
 * the current month's rules with the plans of this month and the next.
 */
#include "maintenance/regime.h"

#include <map>
#include <set>

#include "common/clock.h"
#include "http/errors.h"
#include "maintenance/errors.h"
#include "maintenance/plan.h"

namespace velmo::maintenance {

namespace {

using nlohmann::json;

// One item that is not a string, or is empty, fails the whole list. The field name is passed in so
// that the error points at the right part of the body.
std::vector<std::string> string_list(const json& value, const char* field) {
    if (!value.is_array()) throw invalid(field, "must be a list of ids");
    std::vector<std::string> out;
    for (const auto& item : value) {
        if (!item.is_string() || item.get_ref<const std::string&>().empty())
            throw invalid(field, "must be a list of ids");
        out.push_back(item.get<std::string>());
    }
    return out;
}

// Turns the scope into lift ids, trying all, then objectIds, then assetIds; the first one that
// applies decides and the rest are not read. The result holds only lifts in service, and it may be
// empty, which the caller handles.
std::vector<std::string> resolve_scope(store::Database& db, const std::string& company_id, const json& body) {
    const auto scope = body.find("scope");
    if (scope == body.end() || !scope->is_object()) throw reason_error(ReasonCode::EmptySelector);
    const auto lifts = lifts_in_service(db, company_id);
    std::vector<std::string> out;
    if (scope->value("all", false) == true) {
        for (const auto& lift : lifts) out.push_back(lift.id);
        return out;
    }
    // An empty or null list counts as not given and falls through to assetIds. A non-empty value
    // of another type reaches string_list and is rejected there.
    if (const auto objects = scope->find("objectIds"); objects != scope->end() && !objects->empty()) {
        const auto ids = string_list(*objects, "scope.objectIds");
        for (const auto& id : ids) {
            // One unknown object fails the whole request. The company is part of the query, so
            // another company's object gets the same answer as one that does not exist.
            if (!db.query_one("SELECT 1 FROM objects WHERE company_id = ? AND id = ?", {company_id, id})) {
                throw reason_error(ReasonCode::UnknownObject);
            }
        }
        // Repeated object ids collapse in the set, and the lifts keep the order of
        // lifts_in_service. An object with no lifts in service adds nothing.
        const std::set<std::string> wanted(ids.begin(), ids.end());
        for (const auto& lift : lifts) {
            if (wanted.count(lift.object_id)) out.push_back(lift.id);
        }
        return out;
    }
    if (const auto assets = scope->find("assetIds"); assets != scope->end() && !assets->empty()) {
        std::set<std::string> in_service;
        for (const auto& lift : lifts) in_service.insert(lift.id);
        for (const auto& id : string_list(*assets, "scope.assetIds")) {
            if (!db.query_one("SELECT 1 FROM lifts WHERE company_id = ? AND id = ?", {company_id, id})) {
                throw reason_error(ReasonCode::UnknownAsset);
            }
            // A lift that exists but is out of service is left out quietly, unlike an unknown id,
            // which throws.
            if (in_service.count(id)) out.push_back(id);
        }
        return out;
    }
    throw reason_error(ReasonCode::EmptySelector);
}

}  // namespace

// Checks the plain fields first and resolves the scope last, so a malformed body is refused before
// the database is queried. Optional fields sent as null are treated as absent.
CycleChange read_cycle_change(store::Database& db, const std::string& company_id, const json& body,
                              int current_month) {
    CycleChange change;
    const auto anchor = body.find("anchor");
    if (anchor == body.end() || !anchor->is_object()) throw invalid("anchor", "anchor is required");
    if (anchor->value("mode", std::string("date")) != "date")
        throw invalid("anchor", "anchor mode must be date");
    const auto date = anchor->find("date");
    if (date == anchor->end() || !date->is_string() || !day_of(date->get<std::string>())) {
        throw invalid("anchor", "anchor date must be YYYY-MM-DD");
    }
    change.anchor_date = date->get<std::string>();

    const auto scope = body.find("scope");
    const bool by_lift = scope != body.end() && scope->is_object() && scope->contains("assetIds");
    const bool by_object = scope != body.end() && scope->is_object() && scope->contains("objectIds");
    // Default taken from the keys present in the scope: assetIds gives "lift", objectIds gives
    // "house", and all alone gives "fleet". The value matters later, because a rule with source
    // "lift" is protected from wider changes.
    change.source = by_lift ? "lift" : by_object ? "house" : "fleet";
    if (const auto source = body.find("source"); source != body.end() && !source->is_null()) {
        if (!source->is_string() || (*source != "fleet" && *source != "house" && *source != "lift")) {
            throw invalid("source", "source must be fleet, house or lift");
        }
        change.source = source->get<std::string>();
    }
    // With no cycleOrigin the origin stays unset: apply_cycle_change then ignores it when
    // comparing rules, but stores null if it does write a new row.
    if (const auto origin = body.find("cycleOrigin"); origin != body.end() && !origin->is_null()) {
        if (!origin->is_string() || (*origin != "contract" && *origin != "commissioning")) {
            throw invalid("cycleOrigin", "cycleOrigin must be contract or commissioning");
        }
        change.origin = origin->get<std::string>();
    }
    if (const auto rule = body.find("dayRule"); rule != body.end() && !rule->is_null()) {
        if (!rule->is_object()) throw invalid("dayRule", "dayRule must be an object");
        const auto avoid = rule->find("avoidWeekend");
        if (avoid != rule->end() && !avoid->is_boolean())
            throw invalid("dayRule", "avoidWeekend must be a boolean");
        // Leaving out dayRule or avoidWeekend means true; it does not keep the value of the lift's
        // present rule.
        change.avoid_weekend = avoid == rule->end() || avoid->get<bool>();
    }
    change.effective_month = current_month;
    if (const auto from = body.find("effectiveFrom"); from != body.end() && !from->is_null()) {
        // Only the month is kept, so a day within it has no effect on when the rule starts.
        const auto month = from->is_string() ? month_of(from->get<std::string>()) : std::nullopt;
        if (!month) throw invalid("effectiveFrom", "effectiveFrom must be a date or a month");
        // Months already begun before this one stay as they were.
        if (*month < current_month) throw invalid("effectiveFrom", "effectiveFrom before the current month");
        change.effective_month = *month;
    }
    if (const auto reset = body.find("resetOwn"); reset != body.end() && !reset->is_null()) {
        if (!reset->is_boolean()) throw invalid("resetOwn", "resetOwn must be a boolean");
        change.reset_own = reset->get<bool>();
    }
    change.lift_ids = resolve_scope(db, company_id, body);
    // The scope was valid but holds no lift in service, for example an object whose lifts are all
    // out of service.
    if (change.lift_ids.empty()) throw reason_error(ReasonCode::NothingToPreview);
    return change;
}

// Sorts each lift into changed or skipped, and writes only if asked. The decision does not depend
// on the write flag, so on the same data a preview gives the same counts as the apply.
CycleOutcome apply_cycle_change(store::Database& db, const std::string& company_id, const CycleChange& change,
                                bool write, std::int64_t by_user) {
    CycleOutcome outcome;
    // Compared with the rules of the month the change starts in, which may lie ahead of the
    // current one.
    const auto in_force = rules_for_month(db, company_id, change.effective_month);
    // Lifts that already have a rule starting after the change's month. Periods are compared as
    // text, which works because YYYY-MM sorts by date: "2025-09" is greater than "2025-06".
    std::set<std::string> with_later;
    for (const auto& row :
         db.query("SELECT DISTINCT lift_id FROM maintenance_cycles WHERE company_id = ? AND "
                  "effective_from > ?",
                  {company_id, period_text(change.effective_month)})) {
        with_later.insert(row.text(0));
    }
    const std::string from = period_text(change.effective_month);
    const std::string now = now_iso();
    for (const auto& lift : change.lift_ids) {
        const auto rule = in_force.find(lift);
        if (rule != in_force.end()) {
            const auto& current = rule->second;
            // A lift with its own rule keeps it when a house or fleet change passes over it,
            // unless reset_own is set. A change with source "lift" is not held back here.
            if (current.source == "lift" && change.source != "lift" && !change.reset_own) {
                outcome.skipped.push_back({{"assetId", lift}, {"reason", "ownRule"}});
                continue;
            }
            // Skipped only if writing would alter nothing. Suppose the same rule is in force since
            // January, another starts in September, and the change is for June: the lift is not
            // skipped, because the September row has to go. An origin that was not given does not
            // count as a difference.
            if (!with_later.count(lift) && current.anchor_date == change.anchor_date &&
                current.source == change.source && current.avoid_weekend == change.avoid_weekend &&
                (!change.origin || current.origin == change.origin)) {
                outcome.skipped.push_back({{"assetId", lift}, {"reason", "alreadyAnchored"}});
                continue;
            }
        }
        // Counted before the write check, so a preview reports the number of lifts an apply would
        // change.
        ++outcome.assets;
        if (!write) continue;
        // The change holds from its month on: later changes it replaces go.
        db.execute(
            "DELETE FROM maintenance_cycles WHERE company_id = ? AND lift_id = ? AND effective_from >= ?",
            {company_id, lift, from});
        // The delete above includes the change's own month, so repeating a change for that month
        // replaces the row instead of adding a second one. Rows from earlier months remain and
        // still answer for those months. A by_user of zero or less is stored as null.
        db.execute(
            "INSERT INTO maintenance_cycles (company_id, lift_id, effective_from, anchor_date, source, "
            "cycle_origin, "
            "avoid_weekend, created_by, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {company_id, lift, from, change.anchor_date, change.source,
             change.origin ? store::Value(*change.origin) : store::Value(nullptr),
             std::int64_t{change.avoid_weekend ? 1 : 0},
             by_user > 0 ? store::Value(by_user) : store::Value(nullptr), now});
    }
    return outcome;
}

// Lists the lifts in service with their rule for the current month and their next maintenance;
// inspections are not considered for the next date. A lift_id narrows the list but not the counts.
json regime(store::Database& db, const std::string& company_id, const std::optional<std::string>& lift_id,
            std::int64_t today) {
    const int month = month_of_day(today);
    const auto rules = rules_for_month(db, company_id, month);
    // The next work: this month's when it is still ahead and not done, else next month's.
    std::map<std::string, std::pair<std::string, PlanKind>> next;
    {
        // The plans live only inside this block. The map keeps its own copies of the id, the date
        // text and the kind, because a work's lift pointer leads into its plan and is no use once
        // the plan is gone.
        MonthPlan now_plan(db, company_id, month);
        for (const auto& work : now_plan.works()) {
            if (work.produces == "maintenance" && !work.dropped && !work.done && work.day >= today) {
                // emplace does not overwrite, so the current month wins and the next month only
                // fills gaps. With today 10 June, a lift due on 18 June gets that date, while one
                // whose June work was on the 5th gets its July date, even if the June work was not
                // done.
                next.emplace(work.lift->id, std::pair{date_text(work.day), work.kind});
            }
        }
        MonthPlan next_plan(db, company_id, month + 1);
        for (const auto& work : next_plan.works()) {
            if (work.produces == "maintenance" && !work.dropped && !work.done) {
                next.emplace(work.lift->id, std::pair{date_text(work.day), work.kind});
            }
        }
    }
    json assets = json::array();
    int anchored = 0;
    int total = 0;
    for (const auto& lift : lifts_in_service(db, company_id)) {
        // Both counters run before the filter, so they describe the whole company even when one
        // lift is asked for. A lift_id that matches nothing gives an empty list with full counts.
        ++total;
        const auto rule = rules.find(lift.id);
        anchored += rule != rules.end() ? 1 : 0;
        if (lift_id && *lift_id != lift.id) continue;
        // Every key is set at the start, so all entries have the same shape; a lift without a rule
        // or without upcoming work keeps null in those fields.
        json entry{{"assetId", lift.id},
                   {"objectId", lift.object_id},
                   {"anchorDate", nullptr},
                   {"cycleOrigin", nullptr},
                   {"source", nullptr},
                   {"dayRule", nullptr},
                   {"effectiveFrom", nullptr},
                   {"nextDate", nullptr},
                   {"nextPlanName", nullptr},
                   {"nextPlanSlug", nullptr},
                   {"name", lift.name()},
                   {"location", lift.location ? json(*lift.location) : json(nullptr)},
                   {"modelName", lift.model ? json(*lift.model) : json(nullptr)},
                   {"capacity", lift.capacity},
                   {"registrationNumber", lift.registration ? json(*lift.registration) : json(nullptr)},
                   {"journalStartedOn", nullptr}};
        if (rule != rules.end()) {
            entry["anchorDate"] = rule->second.anchor_date;
            entry["cycleOrigin"] = rule->second.origin ? json(*rule->second.origin) : json(nullptr);
            entry["source"] = rule->second.source;
            entry["dayRule"] = {{"avoidWeekend", rule->second.avoid_weekend}};
            entry["effectiveFrom"] = rule->second.effective_from;
        }
        // No entry is found when the lift has no open maintenance left in either month, for
        // instance when those works are done or dropped.
        if (const auto it = next.find(lift.id); it != next.end()) {
            entry["nextDate"] = it->second.first;
            entry["nextPlanName"] = it->second.second.name;
            entry["nextPlanSlug"] = it->second.second.slug;
        }
        assets.push_back(std::move(entry));
    }
    return {{"assets", std::move(assets)}, {"counts", {{"assets", total}, {"anchored", anchored}}}};
}

}  // namespace velmo::maintenance
