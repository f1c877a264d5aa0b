/*
 * Registers the maintenance HTTP routes for the cycle regime, the schedule preview and apply, the
 * plan settings and the month layout. Each handler checks the caller's rights first and takes the
 * company from the caller, not from the request. The handlers that change data parse the body,
 * work inside one transaction, commit it, and only then announce the change, so listeners are not
 * told about data that is still uncommitted. "Today" is worked out per company, and it decides
 * which month counts as current.
 */
#include <nlohmann/json.hpp>

#include "accounts/directory.h"
#include "common/clock.h"
#include "common/company_time.h"
#include "http/json.h"
#include "maintenance/completers.h"
#include "maintenance/errors.h"
#include "maintenance/layout.h"
#include "maintenance/people.h"
#include "maintenance/regime.h"
#include "maintenance/routes.h"
#include "objects/access.h"

namespace velmo::maintenance {

namespace {

using nlohmann::json;

// Builds the answer shared by the GET and PUT settings routes, so a client sees the same shape
// after saving as after reading. The current and the next month are seeded with null first, which
// keeps them in the list even when no layout has been stored for them.
json settings_view(store::Database& db, const std::string& company_id, std::int64_t today) {
    const auto settings = load_settings(db, company_id);
    std::map<std::string, json> months;
    const int month = month_of_day(today);
    months[period_text(month)] = nullptr;
    months[period_text(month + 1)] = nullptr;
    for (const auto& row : db.query(
             "SELECT period, laid_out_at FROM maintenance_plan_months WHERE company_id = ?", {company_id})) {
        // A stored month replaces its null seed or adds another period, so earlier laid-out months
        // are listed too.
        months[row.text(0)] = row.text(1);
    }
    json list = json::array();
    // The map is ordered by its key, and YYYY-MM text sorts in calendar order, so the months come
    // out oldest first.
    for (const auto& [period, at] : months) list.push_back({{"period", period}, {"laidOutAt", at}});
    // maxPlanDay must stay equal to the upper bound that settings_changes accepts for planDay,
    // otherwise clients would offer days the PUT route rejects.
    return {{"liftsPerDay", settings.lifts_per_day},
            {"workdays", json(std::vector<int>(settings.workdays.begin(), settings.workdays.end()))},
            {"planDay", settings.plan_day},
            {"maxPlanDay", 28},
            {"pushEnabled", settings.push_enabled},
            {"configured", settings.configured},
            {"months", std::move(list)}};
}

// The fields of a partial settings change, checked as a whole before anything is written.
std::vector<std::pair<const char*, store::Value>> settings_changes(const json& body) {
    // Collects column and value pairs only for the fields present in the body. An absent field
    // leaves its column as it was, while a field sent as null fails its type check and is
    // rejected.
    std::vector<std::pair<const char*, store::Value>> out;
    auto whole = [&](const char* field, int min, int max, const char* column) {
        const auto it = body.find(field);
        if (it == body.end()) return;
        if (!it->is_number_integer() || it->get<std::int64_t>() < min || it->get<std::int64_t>() > max) {
            throw invalid(
                field, "must be a whole number from " + std::to_string(min) + " to " + std::to_string(max));
        }
        out.emplace_back(column, it->get<std::int64_t>());
    };
    // Booleans are stored as the integers 1 and 0.
    auto flag = [&](const char* field, const char* column) {
        const auto it = body.find(field);
        if (it == body.end()) return;
        if (!it->is_boolean()) throw invalid(field, "must be a boolean");
        out.emplace_back(column, std::int64_t{it->get<bool>() ? 1 : 0});
    };
    whole("liftsPerDay", 1, 10, "lifts_per_day");
    // 28 is the last day that exists in every month, February included.
    whole("planDay", 1, 28, "plan_day");
    flag("pushEnabled", "push_enabled");
    flag("configured", "configured");
    if (const auto it = body.find("workdays"); it != body.end()) {
        // The set removes duplicates and sorts: [5, 1, 5] is stored as the text [1,5]. An empty
        // list is refused, so a saved week has at least one working day.
        std::set<int> days;
        if (!it->is_array() || it->empty()) throw invalid("workdays", "must be a list of ISO weekdays 1-7");
        for (const auto& day : *it) {
            if (!day.is_number_integer() || day.get<int>() < 1 || day.get<int>() > 7) {
                throw invalid("workdays", "must be a list of ISO weekdays 1-7");
            }
            days.insert(day.get<int>());
        }
        out.emplace_back("workdays", json(std::vector<int>(days.begin(), days.end())).dump());
    }
    return out;
}

// Gate for the handlers that change the plan, and also for the preview and the dry run, which
// store nothing. The regime and settings reads accept maintenance.view as well.
void require_plan(Services& services, const http::Caller& who) {
    objects::require_any(services, who, {"maintenance.plan"});
}

}  // namespace

// The handlers keep a reference to services, so it must outlive the router.
void add_plan_routes(http::Router& router, Services& services) {
    router.add("GET", "/maintenance/regime", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        objects::require_any(services, who, {"maintenance.view", "maintenance.plan", "objects.list"});
        const auto query = call.query();
        std::optional<std::string> lift;
        // An empty assetId counts as not given, and the answer then covers all lifts in service.
        if (const auto it = query.find("assetId"); it != query.end() && !it->second.empty())
            lift = it->second;
        return http::json_response(
            regime(services.db, who.company_id, lift, company_today(services, who.company_id)));
    });

    // One handler serves both paths, so a preview and an apply run the same checks and counting.
    // The flag is captured by value because the loop variable is gone by the time a request
    // arrives.
    for (const bool write : {false, true}) {
        router.add("POST", write ? "/maintenance/schedule/apply" : "/maintenance/schedule/preview",
                   http::Access::Member, [&services, write](http::Call& call) {
                       const auto& who = call.who();
                       require_plan(services, who);
                       const auto body = http::json_body(call.request);
                       // The company's current month is both the default start of the change and
                       // the earliest one read_cycle_change accepts.
                       const int month = month_of_day(company_today(services, who.company_id));
                       auto tx = services.db.transaction();
                       const auto change = read_cycle_change(services.db, who.company_id, body, month);
                       const auto outcome =
                           apply_cycle_change(services.db, who.company_id, change, write, who.user_id);
                       if (write) tx.commit();
                       // Announced only after the commit and only if some lift changed; when every
                       // lift was skipped, nothing is sent.
                       if (write && outcome.assets > 0) {
                           objects::announce(services, who.company_id, "maintenance_regime",
                                             {{"assets", outcome.assets}});
                       }
                       return http::json_response({{"assets", outcome.assets}, {"skipped", outcome.skipped}});
                   });
    }

    router.add("GET", "/maintenance/plan/settings", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        objects::require_any(services, who, {"maintenance.view", "maintenance.plan"});
        return http::json_response(
            settings_view(services.db, who.company_id, company_today(services, who.company_id)));
    });

    router.add("PUT", "/maintenance/plan/settings", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        require_plan(services, who);
        // The whole body is checked before the transaction opens, so one bad field means none of
        // the others is saved.
        const auto changes = settings_changes(http::json_body(call.request));
        auto tx = services.db.transaction();
        // The UPDATEs below touch only an existing row, so a company saving for the first time
        // needs one created here. An empty body still reaches this insert but causes no
        // announcement.
        services.db.execute(
            "INSERT OR IGNORE INTO maintenance_plan_settings (company_id, updated_at) VALUES (?, ?)",
            {who.company_id, now_iso()});
        for (const auto& [column, value] : changes) {
            // Column names are fixed above, never input.
            services.db.execute(std::string("UPDATE maintenance_plan_settings SET ") + column +
                                    " = ?, updated_at = ? WHERE company_id = ?",
                                {value, now_iso(), who.company_id});
        }
        tx.commit();
        if (!changes.empty())
            objects::announce(services, who.company_id, "maintenance_settings", json::object());
        // Read back from the database, so the answer shows the stored settings, including fields
        // this request left out.
        return http::json_response(
            settings_view(services.db, who.company_id, company_today(services, who.company_id)));
    });

    router.add("POST", "/maintenance/plan/layout", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        require_plan(services, who);
        const auto body = http::json_body(call.request);
        const auto period = body.find("period");
        if (period == body.end() || !period->is_string()) throw invalid("period", "must be YYYY-MM");
        const int month = period_param(period->get<std::string>());
        bool dry_run = false;
        // A missing or null dryRun means a real layout that is stored.
        if (const auto it = body.find("dryRun"); it != body.end() && !it->is_null()) {
            if (!it->is_boolean()) throw invalid("dryRun", "must be a boolean");
            dry_run = it->get<bool>();
        }
        const auto today = company_today(services, who.company_id);
        auto tx = services.db.transaction();
        MonthPlan plan(services.db, who.company_id, month);
        // The negated dry_run is the only thing that tells lay_out whether to store; both cases go
        // through the same commit. The counts below are taken from the plan after this call.
        const auto result = lay_out(services.db, who.company_id, plan, today, !dry_run, who.user_id);
        tx.commit();

        // Sets of lift ids, because a lift may have both a maintenance and an inspection in the
        // month: two works of one lift for the same mechanic count as one lift. If the two works
        // go to different mechanics, the lift counts once for each.
        std::map<std::int64_t, std::set<std::string>> lifts_of;
        std::set<std::string> unassigned;
        for (const auto& work : plan.works()) {
            if (work.dropped) continue;
            if (work.mechanic) {
                lifts_of[*work.mechanic].insert(work.lift->id);
            } else {
                unassigned.insert(work.lift->id);
            }
        }
        std::vector<std::pair<Person, std::size_t>> counted;
        std::set<std::int64_t> listed;
        // Performers are listed even with no lifts; the lookup then creates an empty set and gives
        // 0. Recording their ids keeps the next loop from listing them twice.
        for (const auto& person : performers(services.db, who.company_id)) {
            counted.emplace_back(person, lifts_of[person.id].size());
            listed.insert(person.id);
        }
        // Adds mechanics who hold works in this plan but are not among the performers, so their
        // lifts still show. The name falls back to an empty string.
        for (const auto& [id, lifts] : lifts_of) {
            if (!listed.count(id))
                counted.emplace_back(Person{id, plan.mechanic_name(id).value_or("")}, lifts.size());
        }
        // Most loaded first, with ties keeping the order in which they were added: A 2, B 5, C 2
        // becomes B, A, C.
        std::stable_sort(counted.begin(), counted.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        json mechanics = json::array();
        for (const auto& [person, lifts] : counted) {
            mechanics.push_back({{"mechanicId", person.id}, {"name", person.name}, {"lifts", lifts}});
        }
        // Stays null on a dry run, even if the month was laid out earlier.
        json laid_out_at = nullptr;
        if (!dry_run) {
            objects::announce(services, who.company_id, "maintenance_plan", {{"period", plan.period()}});
            if (const auto row = services.db.query_one(
                    "SELECT laid_out_at FROM maintenance_plan_months WHERE company_id = ? AND period = ?",
                    {who.company_id, plan.period()})) {
                laid_out_at = row->text(0);
            }
        }
        return http::json_response({{"period", plan.period()},
                                    {"dryRun", dry_run},
                                    {"liftsPerDay", plan.settings().lifts_per_day},
                                    {"workingDays", result.working_days},
                                    {"mechanics", std::move(mechanics)},
                                    {"unassigned", unassigned.size()},
                                    {"moved", result.moved},
                                    {"laidOutAt", laid_out_at}});
    });
}

bool holds(Services& services, const http::Caller& caller, const char* right) {
    return accounts::Directory(services.db).has_right(caller.company_id, caller.user_id, right);
}

// Today's day number in the company's own time zone. At 22:30 UTC a company at UTC+3 is already on
// the next day, which can also move it into the next month.
std::int64_t company_today(Services& services, const std::string& company_id) {
    return *day_of(today(company_zone(services.db, company_id)));
}

int period_param(const std::string& text) {
    // The length test admits only the YYYY-MM form: "2025-03-14" has ten characters and is refused
    // here, whatever month_of would make of it.
    const auto month = text.size() == 7 ? month_of(text) : std::nullopt;
    if (!month) throw invalid("period", "must be YYYY-MM");
    return *month;
}

void add_routes(http::Router& router, Services& services) {
    add_plan_routes(router, services);
    add_schedule_routes(router, services);
    add_assignment_routes(router, services);
    add_completion_route(router, services);
}

}  // namespace velmo::maintenance
