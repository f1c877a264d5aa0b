/*
 * Serves a month's maintenance and inspection works as JSON and stores hand-made changes to them.
 * Each of the four routes builds a fresh MonthPlan for the caller's company and the requested
 * month, then filters or edits its works. One read returns a flat list split into live and dropped
 * works, the other groups live works into visits. The writes don't touch the plan object: they
 * upsert maintenance_works rows, keyed by company, period, lift and produces, in one transaction,
 * and announce the change after the commit. Pointers to works refer into the plan, so it must
 * outlive them.
 */
#include <nlohmann/json.hpp>
#include <set>

#include "common/clock.h"
#include "http/json.h"
#include "maintenance/errors.h"
#include "maintenance/people.h"
#include "maintenance/plan.h"
#include "maintenance/routes.h"
#include "objects/access.h"

namespace velmo::maintenance {

namespace {

using nlohmann::json;

// The mechanic's id as text, or an empty string for an unassigned work. The filters below rely on
// both: the text is compared with the caller's id, and an empty key means that nobody is assigned.
std::string mechanic_key(const Work& work) { return work.mechanic ? std::to_string(*work.mechanic) : ""; }

// Gives JSON null in two cases: the work has no mechanic, or the plan knows no name for the id. A
// null name therefore doesn't prove the work is unassigned; mechanic_key tells that.
json mechanic_name(const MonthPlan& plan, const Work& work) {
    if (!work.mechanic) return nullptr;
    const auto name = plan.mechanic_name(*work.mechanic);
    return name ? json(*name) : json(nullptr);
}

json occurrence_view(const MonthPlan& plan, const Work& work) {
    json out{{"assetId", work.lift->id},
             {"period", plan.period()},
             {"date", date_text(work.day)},
             {"produces", work.produces},
             {"planSlug", work.kind.slug},
             {"planName", work.kind.name},
             {"liftName", work.lift->name()},
             {"objectId", work.lift->object_id},
             {"objectTitle", work.lift->object_title},
             {"objectAddress", work.lift->object_address},
             {"registrationNumber", work.lift->registration ? json(*work.lift->registration) : json(nullptr)},
             {"reason", work_reason(work)},
             {"mechanicId", mechanic_key(work)},
             {"mechanicName", mechanic_name(plan, work)},
             {"done", work.done},
             {"shifted", work.shifted}};
    // The key is present only on dropped works, and is null when the drop was stored without a
    // reason.
    if (work.dropped) out["dropReason"] = work.drop_reason ? json(*work.drop_reason) : json(nullptr);
    return out;
}

// Whether the caller reads every visit or only their own.
bool sees_all(Services& services, const http::Caller& who) {
    // One of the three rights is enough. "maintenance.plan.own" is not among them, so it lets a
    // caller move their own works without widening what they read.
    return holds(services, who, "maintenance.plan") || holds(services, who, "maintenance.update.any") ||
           holds(services, who, "maintenance.complete.any");
}

// Accepts the lifts in three forms and takes the first one present: scope.assetIds, then assetIds,
// then a single assetId. With scope.assetIds ["a"] and assetIds ["b"] the result is just "a".
// Order and duplicates are kept, so callers that write once per lift must remove repeats
// themselves.
std::vector<std::string> asset_ids(const json& body) {
    std::vector<std::string> out;
    const auto scope = body.find("scope");
    const json* list = nullptr;
    // The contains check must come first: indexing a const json object with an absent key is
    // undefined behaviour.
    if (scope != body.end() && scope->is_object() && scope->contains("assetIds"))
        list = &(*scope)["assetIds"];
    if (!list && body.contains("assetIds")) list = &body["assetIds"];
    if (list) {
        // A present but null assetIds is refused here, while a null assetId counts as absent and
        // ends in EmptySelector below.
        if (!list->is_array()) throw invalid("assetIds", "must be a list of ids");
        for (const auto& id : *list) {
            if (!id.is_string()) throw invalid("assetIds", "must be a list of ids");
            out.push_back(id.get<std::string>());
        }
    } else if (const auto one = body.find("assetId"); one != body.end() && !one->is_null()) {
        if (!one->is_string()) throw invalid("assetId", "must be an id");
        out.push_back(one->get<std::string>());
    }
    if (out.empty()) throw reason_error(ReasonCode::EmptySelector);
    // Repeated ids count towards the limit, since they are still in the list.
    if (out.size() > 500) throw invalid("assetIds", "at most 500 lifts a request");
    return out;
}

// Refuses the whole request on the first id that isn't a lift of this company. It has to run
// before the plan is searched, where an unknown lift would look the same as a lift without work in
// the month.
void require_company_lifts(Services& services, const std::string& company_id,
                           const std::vector<std::string>& ids) {
    for (const auto& id : ids) {
        if (!services.db.query_one("SELECT 1 FROM lifts WHERE company_id = ? AND id = ?", {company_id, id})) {
            throw reason_error(ReasonCode::UnknownAsset);
        }
    }
}

// Checks the JSON type here and leaves the format to period_param, so bodies and query strings
// follow one rule for months.
int body_period(const json& body) {
    const auto period = body.find("period");
    if (period == body.end() || !period->is_string()) throw invalid("period", "must be YYYY-MM");
    return period_param(period->get<std::string>());
}

// Writes the day of one work: the first change inserts a row, later ones update it through the
// conflict key. The flags exclude each other, so a move stores shifted 1 and dropped 0, and a drop
// stores shifted 0 and dropped 1. The mechanic columns are not named, so an assignment already in
// the row survives.
void upsert_day(Services& services, const std::string& company_id, const std::string& period,
                const Work& work, const std::string& date, bool drop,
                const std::optional<std::string>& reason) {
    services.db.execute(
        "INSERT INTO maintenance_works (company_id, lift_id, period, produces, date, shifted, dropped, "
        "drop_reason, "
        "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (company_id, period, lift_id, produces) "
        "DO UPDATE "
        "SET date = excluded.date, shifted = excluded.shifted, dropped = excluded.dropped, "
        "drop_reason = excluded.drop_reason, updated_at = excluded.updated_at",
        {company_id, work.lift->id, period, work.produces, date, std::int64_t{drop ? 0 : 1},
         std::int64_t{drop ? 1 : 0}, reason ? store::Value(*reason) : store::Value(nullptr), now_iso()});
}

}  // namespace

void add_schedule_routes(http::Router& router, Services& services) {
    router.add("GET", "/maintenance/schedule", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        // This only opens the route; sees_all decides further down how much of the month the
        // caller gets.
        objects::require_any(services, who, {"maintenance.view", "maintenance.plan"});
        const auto query = call.query();
        const auto period = query.find("period");
        // A missing period is passed on as empty text, so period_param refuses it like a malformed
        // one.
        const int month = period_param(period == query.end() ? "" : period->second);
        const auto value = [&](const char* name) {
            const auto it = query.find(name);
            return it == query.end() ? std::string() : it->second;
        };
        const std::string object = value("objectId");
        const std::string produces = value("produces");
        if (!produces.empty() && produces != "maintenance" && produces != "inspection") {
            throw invalid("produces", "must be maintenance or inspection");
        }
        // The query can narrow the list to the caller's works but can't widen it: without a broad
        // right, mine is true whatever was sent. Unassigned works have an empty key and so drop
        // out of such a list.
        const bool mine = value("mine") == "1" || value("mine") == "true" || !sees_all(services, who);
        const std::string me = std::to_string(who.user_id);
        MonthPlan plan(services.db, who.company_id, month);
        std::vector<const Work*> picked;
        for (const auto& work : plan.works()) {
            if (!object.empty() && work.lift->object_id != object) continue;
            if (!produces.empty() && work.produces != produces) continue;
            if (mine && mechanic_key(work) != me) continue;
            picked.push_back(&work);
        }
        // Lift order is the company's order; works of one day keep it.
        std::stable_sort(picked.begin(), picked.end(),
                         [](const Work* a, const Work* b) { return a->day < b->day; });
        // Both lists are filled from the same sorted works, so each is in day order. A dropped
        // work is still reported, apart from the live ones.
        json occurrences = json::array();
        json dropped = json::array();
        for (const auto* work : picked)
            (work->dropped ? dropped : occurrences).push_back(occurrence_view(plan, *work));
        return http::json_response(
            {{"occurrences", std::move(occurrences)}, {"dropped", std::move(dropped)}});
    });

    router.add("GET", "/maintenance/visits", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        objects::require_any(services, who, {"maintenance.view", "maintenance.plan"});
        const auto query = call.query();
        const auto period = query.find("period");
        const int month = period_param(period == query.end() ? "" : period->second);
        std::optional<std::string> mechanic;
        if (const auto it = query.find("mechanicId"); it != query.end() && !it->second.empty())
            mechanic = it->second;
        // Overrides a requested mechanicId instead of refusing it: user 7 without a broad right
        // who asks for mechanic 9 gets the visits of user 7.
        if (!sees_all(services, who)) mechanic = std::to_string(who.user_id);
        const auto unassigned_only = query.find("unassigned");
        const bool only_unassigned = unassigned_only != query.end() &&
                                     (unassigned_only->second == "true" || unassigned_only->second == "1");

        MonthPlan plan(services.db, who.company_id, month);
        // Visit key: day, object order, mechanic; the works keep lift order inside a visit.
        std::map<std::string, std::size_t> object_order;
        // Numbers the objects by first appearance among the plan's lifts. emplace ignores an
        // object it already holds, so lifts of objects A, A, B give A 0 and B 1.
        for (const auto& lift : plan.lifts()) object_order.emplace(lift.object_id, object_order.size());
        // The member order is the sort order of the answer. The name stands before the id so that
        // visits of one day and object sort by name, and the id still keeps two mechanics with the
        // same name apart.
        struct VisitKey {
            std::int64_t day;
            std::size_t object;
            std::string mechanic_name;
            std::string mechanic;
            bool operator<(const VisitKey& o) const {
                return std::tie(day, object, mechanic_name, mechanic) <
                       std::tie(o.day, o.object, o.mechanic_name, o.mechanic);
            }
        };
        std::map<VisitKey, std::vector<const Work*>> visits;
        for (const auto& work : plan.works()) {
            if (work.dropped) continue;
            const auto key = mechanic_key(work);
            if (mechanic && key != *mechanic) continue;
            // Both filters apply together: a caller limited to their own works who also asks for
            // unassigned ones gets an empty list, because no key is both their id and empty.
            if (only_unassigned && !key.empty()) continue;
            const auto name = mechanic_name(plan, work);
            visits[{work.day, object_order[work.lift->object_id],
                    name.is_string() ? name.get<std::string>() : "", key}]
                .push_back(&work);
        }
        json list = json::array();
        int done = 0, works = 0;
        // Holds lift ids, not works. A lift whose maintenance and inspection both lack a mechanic
        // adds one to unassigned but two to works.
        std::set<std::string> unassigned;
        for (const auto& [key, items] : visits) {
            // A visit exists only because a work was pushed into it, so items is never empty.
            // Object and mechanic are part of the key, so the first work can speak for the whole
            // visit.
            const auto& first = *items.front();
            json visit_works = json::array();
            for (const auto* work : items) {
                visit_works.push_back({{"assetId", work->lift->id},
                                       {"liftName", work->lift->name()},
                                       {"produces", work->produces},
                                       {"planSlug", work->kind.slug},
                                       {"planName", work->kind.name},
                                       {"reason", work_reason(*work)},
                                       {"period", plan.period()},
                                       {"done", work->done},
                                       {"shifted", work->shifted}});
                ++works;
                done += work->done ? 1 : 0;
                if (key.mechanic.empty()) unassigned.insert(work->lift->id);
            }
            list.push_back({{"date", date_text(key.day)},
                            {"objectId", first.lift->object_id},
                            {"objectTitle", first.lift->object_title},
                            {"objectAddress", first.lift->object_address},
                            {"mechanicId", key.mechanic},
                            {"mechanicName", mechanic_name(plan, first)},
                            {"works", std::move(visit_works)}});
        }
        // Must be read before the list is moved into the response below.
        const auto count = list.size();
        return http::json_response(
            {{"visits", std::move(list)},
             {"counts",
              {{"unassigned", unassigned.size()}, {"done", done}, {"works", works}, {"visits", count}}}});
    });

    router.add("POST", "/maintenance/schedule/shift", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        // The full right covers every work of the company. The ".own" right covers moving the
        // caller's own works, and all stays false to turn on the stricter checks below.
        const bool all = holds(services, who, "maintenance.plan");
        if (!all && !holds(services, who, "maintenance.plan.own")) throw http::errors::forbidden();
        const auto body = http::json_body(call.request);
        std::string produces = "maintenance";
        if (const auto it = body.find("produces"); it != body.end() && !it->is_null()) {
            if (!it->is_string() || (*it != "maintenance" && *it != "inspection")) {
                throw invalid("produces", "must be maintenance or inspection");
            }
            produces = it->get<std::string>();
        }
        const int month = body_period(body);
        const auto ids = asset_ids(body);
        // Only a JSON true means a drop; the text "true" or the number 1 compares unequal and the
        // request is handled as a move.
        const bool drop = body.value("drop", json(false)) == true;
        std::optional<std::string> reason;
        if (const auto it = body.find("reason"); it != body.end() && !it->is_null()) {
            if (!it->is_string() || it->get_ref<const std::string&>().size() > 1000) {
                throw invalid("reason", "must be text up to 1000 bytes");
            }
            reason = it->get<std::string>();
        }
        std::int64_t target = 0;
        if (!drop) {
            const auto to = body.find("shiftedTo");
            const auto day =
                to != body.end() && to->is_string() ? day_of(to->get<std::string>()) : std::nullopt;
            if (!day) throw invalid("shiftedTo", "must be YYYY-MM-DD");
            target = *day;
            // A work stays in the month it is planned for, since its row is keyed by that period.
            // For 2024-05 a target of 2024-06-01 is refused, as is a day before today in the
            // company's zone.
            if (month_of_day(target) != month) throw reason_error(ReasonCode::OutsideMonth);
            if (target < company_today(services, who.company_id)) throw reason_error(ReasonCode::BeforeToday);
        } else if (!all) {
            // Dropping needs the full planning right; callers with the ".own" right can only
            // change the date.
            throw reason_error(ReasonCode::DateOnly);
        }

        auto tx = services.db.transaction();
        require_company_lifts(services, who.company_id, ids);
        MonthPlan plan(services.db, who.company_id, month);
        // A lift can have a maintenance and an inspection in the same month, so the key needs both
        // the lift and the kind.
        std::map<std::pair<std::string, std::string>, const Work*> by_key;
        for (const auto& work : plan.works()) by_key[{work.lift->id, work.produces}] = &work;
        const std::string me = std::to_string(who.user_id);
        // Checks all ids before the first write, so one foreign work refuses the whole request. An
        // unassigned work is refused too, as its empty key differs from the caller's id. A lift
        // without a matching work passes and is reported per lift below.
        if (!all) {
            for (const auto& id : ids) {
                const auto it = by_key.find({id, produces});
                if (it != by_key.end() && mechanic_key(*it->second) != me)
                    throw reason_error(ReasonCode::OwnVisitOnly);
            }
        }
        json results = json::array();
        std::set<std::string> seen;
        for (const auto& id : ids) {
            // A repeated id gets one write and one result.
            if (!seen.insert(id).second) continue;
            const auto it = by_key.find({id, produces});
            // A dropped work can't be moved, but it can be dropped again, which replaces its
            // stored reason.
            if (it == by_key.end() || (it->second->dropped && !drop)) {
                results.push_back({{"assetId", id}, {"reason", "no occurrence"}});
                continue;
            }
            const Work& work = *it->second;
            if (work.done) {
                results.push_back({{"assetId", id}, {"reason", "already completed"}});
                continue;
            }
            // A drop keeps the work's planned day, so the dropped list can still show when it was
            // due.
            const std::string date = drop ? date_text(work.day) : date_text(target);
            upsert_day(services, who.company_id, plan.period(), work, date, drop, reason);
            // The monthly inspection is made on the maintenance visit: it moves along.
            if (!drop && produces == "maintenance") {
                const auto inspection = by_key.find({id, "inspection"});
                // An inspection that is done or dropped keeps its own day and state. Moving only
                // an inspection doesn't pull the maintenance along.
                if (inspection != by_key.end() && !inspection->second->done && !inspection->second->dropped) {
                    upsert_day(services, who.company_id, plan.period(), *inspection->second, date, false,
                               reason);
                }
            }
            results.push_back(drop ? json{{"assetId", id}, {"dropped", true}}
                                   : json{{"assetId", id}, {"date", date}});
        }
        // The commit comes before the announcement so that whoever reloads the plan on it reads
        // the new rows.
        tx.commit();
        objects::announce(services, who.company_id, "maintenance_plan", {{"period", plan.period()}});
        return http::json_response({{"results", std::move(results)}});
    });

    router.add("POST", "/maintenance/schedule/assign", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        objects::require_any(services, who, {"maintenance.assign"});
        const auto body = http::json_body(call.request);
        const auto mechanic_field = body.find("mechanicId");
        std::optional<std::int64_t> mechanic;
        // Takes the id as a number or as text, the form the read routes send. A missing field or
        // another type leaves mechanic empty, which ends in UnknownMechanic below.
        if (mechanic_field != body.end()) {
            if (mechanic_field->is_number_integer()) mechanic = mechanic_field->get<std::int64_t>();
            if (mechanic_field->is_string()) mechanic = user_id_value(mechanic_field->get<std::string>());
        }
        const int month = body_period(body);
        const auto ids = asset_ids(body);
        std::optional<std::string> object;
        if (const auto it = body.find("objectId"); it != body.end() && !it->is_null()) {
            if (!it->is_string()) throw invalid("objectId", "must be an id");
            object = it->get<std::string>();
        }
        if (!mechanic || !is_performer(services.db, who.company_id, *mechanic)) {
            throw reason_error(ReasonCode::UnknownMechanic);
        }

        auto tx = services.db.transaction();
        require_company_lifts(services, who.company_id, ids);
        std::set<std::string> objects_of;
        for (const auto& id : ids) {
            // The result is dereferenced without a test because require_company_lifts has just
            // found each of these lifts in the same transaction.
            objects_of.insert(services.db
                                  .query_one("SELECT object_id FROM lifts WHERE company_id = ? AND id = ?",
                                             {who.company_id, id})
                                  ->text(0));
        }
        // One request assigns lifts of one object only. asset_ids never returns an empty list, so
        // the set has a first element for the next check.
        if (objects_of.size() > 1) throw reason_error(ReasonCode::OneObject);
        if (object && *objects_of.begin() != *object) throw reason_error(ReasonCode::ObjectMismatch);

        MonthPlan plan(services.db, who.company_id, month);
        const std::set<std::string> wanted(ids.begin(), ids.end());
        std::set<std::string> assigned;
        for (const auto& work : plan.works()) {
            // Both kinds of work of a lift get the mechanic, dropped ones included; completed
            // works keep theirs. The upsert names no date column, so a moved day in an existing
            // row stays.
            if (!wanted.count(work.lift->id) || work.done) continue;
            services.db.execute(
                "INSERT INTO maintenance_works (company_id, lift_id, period, produces, mechanic_id, "
                "mechanic_set, "
                "updated_at) VALUES (?, ?, ?, ?, ?, 1, ?) ON CONFLICT (company_id, period, lift_id, "
                "produces) DO "
                "UPDATE SET mechanic_id = excluded.mechanic_id, mechanic_set = 1, updated_at = "
                "excluded.updated_at",
                {who.company_id, work.lift->id, plan.period(), work.produces, *mechanic, now_iso()});
            // Counts lifts, not rows: a lift with an open maintenance and an open inspection
            // writes two rows and adds one.
            assigned.insert(work.lift->id);
        }
        if (assigned.empty()) throw reason_error(ReasonCode::NoOccurrence);
        tx.commit();
        objects::announce(services, who.company_id, "maintenance_plan", {{"period", plan.period()}});
        return http::json_response({{"assigned", assigned.size()}});
    });
}

}  // namespace velmo::maintenance
