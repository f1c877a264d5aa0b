/*
 * Spreads a month's works over its working days. The works are first grouped by lift, and each
 * lift becomes one item that is either free to move or fixed to its day. The items are then placed
 * mechanic by mechanic, first as whole visits to an object and, if those do not fit, lift by lift.
 * The chosen days are written back into the plan in memory and, when storing, into the database in
 * one transaction with the month's mark.
 */
#include "maintenance/layout.h"

#include <algorithm>
#include <map>
#include <optional>

#include "common/clock.h"

namespace velmo::maintenance {

// The result runs parallel to `lifts`: out[i] is the day of lifts[i]. per_day must be at least 1,
// since it is used as a divisor.
std::vector<std::int64_t> place(const std::vector<Placeable>& lifts, const std::vector<std::int64_t>& days,
                                int per_day) {
    std::vector<std::int64_t> out;
    out.reserve(lifts.size());
    // Starting from the current days means that fixed lifts need no further handling.
    for (const auto& lift : lifts) out.push_back(lift.day);
    if (days.empty()) return out;

    // Lifts of nobody share the key "" and are spread as if they were one mechanic's.
    std::map<std::string, std::vector<std::size_t>> movable;
    std::map<std::string, std::map<std::int64_t, int>> fixed_load;
    for (std::size_t i = 0; i < lifts.size(); ++i) {
        if (lifts[i].fixed) {
            ++fixed_load[lifts[i].mechanic][lifts[i].day];
        } else {
            movable[lifts[i].mechanic].push_back(i);
        }
    }
    const auto day_count = static_cast<int>(days.size());
    for (const auto& [mechanic, items] : movable) {
        const auto& load = fixed_load[mechanic];
        std::vector<int> room(days.size());
        int total_room = 0;
        for (std::size_t d = 0; d < days.size(); ++d) {
            const auto it = load.find(days[d]);
            // Fixed lifts may already exceed the norm on a day; such a day has no room rather than
            // negative room, which would distort the total.
            room[d] = std::max(0, per_day - (it == load.end() ? 0 : it->second));
            total_room += room[d];
        }
        // An object's lifts as visits of at most per_day lifts, split evenly.
        std::vector<std::vector<std::size_t>> visits;
        // Only neighbouring lifts of the same object are joined, so an object whose lifts were
        // scattered in the input would get separate visits.
        for (std::size_t start = 0; start < items.size();) {
            std::size_t end = start;
            while (end < items.size() && lifts[items[end]].object == lifts[items[start]].object) ++end;
            const auto size = end - start;
            // Rounds up, and the first visits take the remainder: 5 lifts at 2 a day make 3 visits
            // of 2, 2 and 1.
            const auto parts = (size + per_day - 1) / per_day;
            for (std::size_t part = 0, at = start; part < parts; ++part) {
                const auto take = size / parts + (part < size % parts ? 1 : 0);
                visits.emplace_back(items.begin() + static_cast<std::ptrdiff_t>(at),
                                    items.begin() + static_cast<std::ptrdiff_t>(at + take));
                at += take;
            }
            start = end;
        }
        const int count = static_cast<int>(items.size());
        if (visits.size() <= days.size()) {
            bool placed_all = true;
            // The attempt works on a copy, because the fallback below needs the untouched room.
            std::vector<int> left = room;
            std::vector<std::int64_t> chosen;
            for (std::size_t v = 0; v < visits.size() && placed_all; ++v) {
                const auto size = static_cast<int>(visits[v].size());
                // Three visits over 20 days aim at day indexes 0, 6 and 13. A day without enough
                // room passes the visit on to the next one, wrapping round to the start of the
                // list.
                const auto preferred = v * days.size() / visits.size();
                std::optional<std::size_t> day;
                for (std::size_t step = 0; step < days.size() && !day; ++step) {
                    const auto d = (preferred + step) % days.size();
                    if (left[d] >= size) day = d;
                }
                if (!day)
                    placed_all = false;
                else {
                    left[*day] -= size;
                    chosen.push_back(days[*day]);
                }
            }
            // Days are written only once all visits have one, so a failed attempt leaves nothing
            // behind for the fallback to undo.
            if (placed_all) {
                for (std::size_t v = 0; v < visits.size(); ++v) {
                    for (const auto index : visits[v]) out[index] = chosen[v];
                }
                continue;
            }
        }
        std::vector<int> quota(days.size());
        if (count <= total_room) {
            // The smallest even share that holds them all: fewer lifts a day, over more days.
            for (int share = (count + day_count - 1) / day_count; share <= per_day; ++share) {
                int sum = 0;
                for (std::size_t d = 0; d < days.size(); ++d) sum += quota[d] = std::min(room[d], share);
                if (sum >= count) break;
            }
        } else {
            // The lifts beyond the room are dealt out one a day from the first day, going round
            // again if needed: 5 extra over 3 days add 2, 2 and 1.
            quota = room;
            for (int extra = count - total_room, d = 0; extra > 0; --extra, d = (d + 1) % day_count)
                ++quota[d];
        }
        std::size_t d = 0;
        int used = 0;
        for (const auto index : items) {
            // Steps over full days and days with no quota, but never past the last one. Lifts keep
            // their order, so an object's lifts land on the same or following days.
            while (d + 1 < days.size() && used >= quota[d]) {
                ++d;
                used = 0;
            }
            out[index] = days[d];
            ++used;
        }
    }
    return out;
}

LayoutResult lay_out(store::Database& db, const std::string& company_id, MonthPlan& plan, std::int64_t today,
                     bool store, std::int64_t by_user) {
    LayoutResult result;
    std::vector<std::int64_t> days;
    // Only days from today on can receive works, while working_days below counts the whole month.
    for (auto day = std::max(first_day(plan.month()), today); day <= last_day(plan.month()); ++day) {
        if (plan.week().working(day)) days.push_back(day);
    }
    for (auto day = first_day(plan.month()); day <= last_day(plan.month()); ++day) {
        result.working_days += plan.week().working(day) ? 1 : 0;
    }

    // A lift's works of the month travel together; one that must stay keeps the others with it.
    std::vector<std::vector<Work*>> by_lift;
    std::map<const PlanLift*, std::size_t> index;
    for (auto& work : plan.works()) {
        // Dropped works take no room and get no new day.
        if (work.dropped) continue;
        // Groups keep the order of the plan's works, which follows the lift order, so an object's
        // lifts stay neighbours as place() needs.
        const auto [it, added] = index.emplace(work.lift, by_lift.size());
        if (added) by_lift.emplace_back();
        by_lift[it->second].push_back(&work);
    }
    std::vector<Placeable> lifts;
    for (const auto& works : by_lift) {
        Placeable lift;
        // The first work speaks for the lift. The plan lists maintenance before inspection, so it
        // is the maintenance work unless that one is dropped.
        const auto mechanic = works.front()->mechanic;
        lift.mechanic = mechanic ? std::to_string(*mechanic) : "";
        lift.object = works.front()->lift->object_id;
        lift.day = works.front()->day;
        for (const auto* work : works)
            lift.fixed = lift.fixed || work->shifted || work->done || work->day < today;
        lifts.push_back(lift);
    }
    const auto placed = place(lifts, days, plan.settings().lifts_per_day);

    std::optional<store::Database::Transaction> tx;
    // Without `store` no transaction is opened and no row written, but the plan in memory still
    // gets the new days, which serves as a preview.
    if (store) tx.emplace(db);
    const std::string now = now_iso();
    for (std::size_t i = 0; i < by_lift.size(); ++i) {
        if (lifts[i].fixed) continue;
        // Counts lifts, not works: a lift whose maintenance and inspection both move adds one.
        if (placed[i] != lifts[i].day) ++result.moved;
        for (auto* work : by_lift[i]) {
            work->day = placed[i];
            work->laid_out = true;
            if (!store) continue;
            // On an existing row only the date and the time change, so a mechanic set by hand is
            // kept.
            db.execute(
                "INSERT INTO maintenance_works (company_id, lift_id, period, produces, date, updated_at) "
                "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (company_id, period, lift_id, produces) DO UPDATE SET "
                "date = excluded.date, updated_at = excluded.updated_at",
                {company_id, work->lift->id, plan.period(), work->produces, date_text(placed[i]), now});
        }
    }
    // The month is marked even when no work moved.
    if (store) {
        db.execute(
            "INSERT INTO maintenance_plan_months (company_id, period, laid_out_at, laid_out_by) VALUES (?, "
            "?, ?, ?) "
            "ON CONFLICT (company_id, period) DO UPDATE SET laid_out_at = excluded.laid_out_at, "
            "laid_out_by = excluded.laid_out_by",
            {company_id, plan.period(), now, by_user > 0 ? store::Value(by_user) : store::Value(nullptr)});
        tx->commit();
    }
    return result;
}

}  // namespace velmo::maintenance
