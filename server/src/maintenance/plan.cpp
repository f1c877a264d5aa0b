/*
 * Builds the plan of one company's month from the rules and the stored differences. Loading goes
 * in steps: settings, the work week made from them, lifts, pinned mechanics and names, then the
 * stored rows, the cycle rules and the done works. Each lift with a rule gets a maintenance and an
 * inspection work on the rule's day, and a stored row then overrides the day, mechanic and flags.
 * The works point into the plan's own list of lifts, so that list must not change once they exist.
 */
#include "maintenance/plan.h"

#include <nlohmann/json.hpp>

#include "common/clock.h"
#include "maintenance/done.h"
#include "maintenance/people.h"
#include "workcal/calendar.h"

namespace velmo::maintenance {

// Location comes first, then model, then a general word; an empty text counts as missing.
std::string PlanLift::name() const {
    if (location && !location->empty()) return *location;
    if (model && !model->empty()) return *model;
    return "Лифт";
}

std::string work_reason(const Work& work) {
    return work.produces == "maintenance" ? std::string(work.kind.name) + " по годовому циклу ТО"
                                          : std::string("Ежемесячный периодический осмотр");
}

// The order matters beyond display: sorting by object first keeps an object's lifts next to each
// other, and the layout relies on that to join them into visits.
std::vector<PlanLift> lifts_in_service(store::Database& db, const std::string& company_id) {
    std::vector<PlanLift> out;
    for (const auto& row : db.query(
             "SELECT l.id, l.object_id, o.title, o.address, l.location, l.model_name, l.registration_number, "
             "l.capacity FROM lifts l JOIN objects o ON o.id = l.object_id AND o.company_id = l.company_id "
             "WHERE l.company_id = ? AND l.decommissioned_at IS NULL ORDER BY o.position, o.id, l.position, "
             "l.id",
             {company_id})) {
        out.push_back({row.text(0), row.text(1), row.text(2), row.text(3), row.optional_text(4),
                       row.optional_text(5), row.optional_text(6), row.integer(7)});
    }
    return out;
}

// Months are compared as text, which works because "YYYY-MM" is zero-padded: a change effective
// from "2024-09" is left out for "2024-08" and holds from September on.
std::map<std::string, CycleRule> rules_for_month(store::Database& db, const std::string& company_id,
                                                 int month) {
    std::map<std::string, CycleRule> out;
    // Ascending by month, so the last change made from this month or before wins.
    for (const auto& row : db.query(
             "SELECT lift_id, anchor_date, source, cycle_origin, avoid_weekend, effective_from "
             "FROM maintenance_cycles WHERE company_id = ? AND effective_from <= ? ORDER BY effective_from",
             {company_id, period_text(month)})) {
        const auto anchor = row.text(1);
        const auto anchor_month = month_of(anchor);
        const auto anchor_day = day_of(anchor);
        // A change whose anchor is not a full date is skipped, so an earlier readable change of
        // the same lift stays in force; without one the lift has no rule.
        if (!anchor_month || !anchor_day) continue;
        out[row.text(0)] = {anchor,      *anchor_month,        civil_from_days(*anchor_day).day,
                            row.text(2), row.optional_text(3), row.flag(4),
                            row.text(5)};
    }
    return out;
}

PlanSettings load_settings(store::Database& db, const std::string& company_id) {
    PlanSettings settings;
    const auto row = db.query_one(
        "SELECT lifts_per_day, workdays, plan_day, push_enabled, configured FROM maintenance_plan_settings "
        "WHERE company_id = ?",
        {company_id});
    // A company without a row gets the default settings.
    if (!row) return settings;
    settings.lifts_per_day = static_cast<int>(row->integer(0));
    // Parsing with exceptions off turns broken JSON into a value that is not an array, so the
    // default workdays stay instead of the load failing.
    const auto days = nlohmann::json::parse(row->text(1), nullptr, false);
    if (days.is_array() && !days.empty()) {
        settings.workdays.clear();
        for (const auto& day : days) {
            if (day.is_number_integer()) settings.workdays.insert(day.get<int>());
        }
    }
    settings.plan_day = static_cast<int>(row->integer(2));
    settings.push_enabled = row->flag(3);
    settings.configured = row->flag(4);
    return settings;
}

// The calendar is requested for this month alone, so a day of another month asked of this week
// would be judged by its weekday only.
WorkWeek work_week(store::Database& db, const std::string& company_id, int month,
                   const PlanSettings& settings) {
    WorkWeek week;
    week.workdays = settings.workdays;
    week.calendar = workcal::kinds(db, company_id, date_text(first_day(month)), date_text(last_day(month)));
    return week;
}

MonthPlan::MonthPlan(store::Database& db, std::string company_id, int month)
    : db_(db), company_(std::move(company_id)), month_(month) {
    settings_ = load_settings(db_, company_);
    week_ = work_week(db_, company_, month_, settings_);
    lifts_ = lifts_in_service(db_, company_);
    // Positions are stored rather than pointers, and lift() turns them into pointers on demand.
    for (std::size_t i = 0; i < lifts_.size(); ++i) lift_index_[lifts_[i].id] = i;
    // Rows come newest first and each overwrites the one before, so the oldest primary mechanic of
    // an object is the one kept.
    for (const auto& row : db_.query("SELECT object_id, user_id FROM object_mechanics WHERE company_id = ? "
                                     "AND is_primary = 1 ORDER BY created_at DESC",
                                     {company_})) {
        pins_[row.text(0)] = row.integer(1);
    }
    names_ = user_names(db_, company_);

    struct Stored {
        std::optional<std::string> date;
        std::optional<std::int64_t> mechanic;
        bool mechanic_set, shifted, dropped;
        std::optional<std::string> drop_reason;
    };
    // Keyed by lift and kind, the same pair that done_works() uses, so both can be looked up for
    // each work below.
    std::map<std::pair<std::string, std::string>, Stored> stored;
    for (const auto& row :
         db_.query("SELECT lift_id, produces, date, mechanic_id, mechanic_set, shifted, dropped, "
                   "drop_reason FROM maintenance_works WHERE company_id = ? AND period = ?",
                   {company_, period()})) {
        stored[{row.text(0), row.text(1)}] = {
            row.optional_text(2), row.is_null(3) ? std::nullopt : std::optional<std::int64_t>(row.integer(3)),
            row.flag(4),          row.flag(5),
            row.flag(6),          row.optional_text(7)};
    }
    const auto rules = rules_for_month(db_, company_, month_);
    // Asked once for the whole month, so the readers do not run again for each lift.
    const auto done = done_works(db_, company_, period());

    for (const auto& lift : lifts_) {
        const auto rule = rules.find(lift.id);
        // A lift without a cycle gets no works at all, even if rows for it are stored in this
        // month.
        if (rule == rules.end()) continue;
        // Both works of a lift start on the same day, so one visit covers them unless a stored
        // date says otherwise.
        const auto rule_date = rule_day(month_, rule->second.anchor_day, rule->second.avoid_weekend, week_);
        const auto pin = pinned(lift.object_id);
        // Maintenance goes first, and the layout takes a lift's day and mechanic from its first
        // work that is not dropped.
        for (const char* produces : {"maintenance", "inspection"}) {
            Work work;
            work.lift = &lift;
            work.produces = produces;
            // The string_view makes this compare the text; two plain char pointers would compare
            // addresses.
            work.kind = std::string_view(produces) == "maintenance"
                            ? maintenance_kind(month_, rule->second.anchor_month)
                            : kInspection;
            work.day = rule_date;
            work.mechanic = pin;
            work.done = done.count({lift.id, produces}) > 0;
            if (const auto it = stored.find({lift.id, produces}); it != stored.end()) {
                const auto& row = it->second;
                if (row.date) {
                    // A stored date that cannot be read leaves the work on the rule's day and not
                    // laid out.
                    if (const auto day = day_of(*row.date)) {
                        work.day = *day;
                        work.laid_out = true;
                    }
                }
                // The flag tells "nobody" from "not decided": with it set, a NULL mechanic clears
                // the pinned one; without it, the pin holds.
                if (row.mechanic_set) {
                    work.mechanic = row.mechanic;
                    work.mechanic_set = true;
                }
                work.shifted = row.shifted;
                // Dropped works stay in the list with their reason, so code that walks the works
                // has to check the flag itself.
                work.dropped = row.dropped;
                work.drop_reason = row.drop_reason;
            }
            works_.push_back(std::move(work));
        }
    }
}

// Nothing for a user without a membership row in this company.
std::optional<std::string> MonthPlan::mechanic_name(std::int64_t id) const {
    const auto it = names_.find(id);
    if (it == names_.end()) return std::nullopt;
    return it->second;
}

// Null for a lift that is unknown, decommissioned or another company's. The pointer leads into the
// plan and must not outlive it.
const PlanLift* MonthPlan::lift(const std::string& id) const {
    const auto it = lift_index_.find(id);
    return it == lift_index_.end() ? nullptr : &lifts_[it->second];
}

std::optional<std::int64_t> MonthPlan::pinned(const std::string& object_id) const {
    const auto it = pins_.find(object_id);
    if (it == pins_.end()) return std::nullopt;
    return it->second;
}

}  // namespace velmo::maintenance
