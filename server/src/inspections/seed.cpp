/*
 * Fills the demo company's inspection journal by replaying the maintenance plan of recent months.
 * Plan works that produce an inspection become rows through insert_row and close_row, and their
 * ids are collected in lists by month and state. The lists then supply rows for the special cases:
 * printed, defective, remedied, linked to maintenance, duplicated. Order matters: rows are created
 * first, a few may be reopened next, and the special cases draw on what is still done.
 */
#include "inspections/seed.h"

#include <set>

#include "common/clock.h"
#include "common/company_time.h"
#include "common/crypto.h"
#include "inspections/records.h"
#include "maintenance/cycle.h"
#include "maintenance/plan.h"

namespace velmo::inspections {

namespace {

// 10:00 local time of a date, as an instant.
std::string morning(const TimeZone& zone, const std::string& date, int hours = 10) {
    // Counts milliseconds from the start of the local day: hours = 15 adds 54,000,000. The day
    // bound is dereferenced unchecked, so it must parse.
    return iso_instant(*parse_iso_instant(day_bounds(zone, date).start) + std::int64_t{hours} * 3600 * 1000);
}

std::optional<std::int64_t> user_by_email(store::Database& db, const std::string& email) {
    const auto row = db.query_one("SELECT id FROM users WHERE email = ?", {email});
    return row ? std::optional(row->integer(0)) : std::nullopt;
}

}  // namespace

void seed_demo(const app::SeedContext& seed) {
    auto& db = seed.db;
    const std::string company = "demo";
    // Runs at most once per journal: a missing company or a single existing inspection row ends
    // it, so a repeated call adds nothing.
    if (!db.query_one("SELECT 1 FROM companies WHERE id = ?", {company})) return;
    if (db.query_one("SELECT 1 FROM inspections WHERE company_id = ?", {company})) return;
    const auto mechanic1 = user_by_email(db, "mechanic1@demo.velmo.test");
    const auto mechanic2 = user_by_email(db, "mechanic2@demo.velmo.test");
    const auto dispatcher = user_by_email(db, "dispatcher@demo.velmo.test");
    // The three accounts are dereferenced below without further checks, so none may be missing.
    if (!mechanic1 || !mechanic2 || !dispatcher) return;
    const auto& zone = company_zone(db, company);
    const auto today = *maintenance::day_of(velmo::today(zone));
    const int month = maintenance::month_of_day(today);

    // Two houses keep no journal yet, so their lifts can still be removed from the register in the demo
    // (a lift with inspection rows cannot be).
    std::set<std::string> without_journal;
    for (const auto& row : db.query("SELECT id FROM objects WHERE company_id = ? AND title IN (?, ?)",
                                    {company, std::string("ЖК Солнечный"), std::string("ЖК Фестивальный")})) {
        without_journal.insert(row.text(0));
    }

    // From here on the writes share one transaction, and both ways out, the short pool and the
    // normal end, commit it.
    auto tx = db.transaction();
    std::vector<std::string> done_last;  // done rows of last month, in plan order
    std::vector<std::string> done_before;
    std::vector<std::string> planned_last;
    for (const int m : {month - 2, month - 1}) {
        maintenance::MonthPlan plan(db, company, m);
        for (const auto& work : plan.works()) {
            // Skips works that yield no journal row, works dropped from the plan, and lifts in the
            // houses kept empty above.
            if (work.produces != "inspection" || work.dropped || without_journal.count(work.lift->object_id)) continue;
            const auto lift = lift_snapshot(db, company, work.lift->id, true);
            if (!lift) continue;
            const auto date = maintenance::date_text(work.day);
            const std::int64_t inspector = work.mechanic.value_or(*mechanic2);
            // Last month's rows of mechanic1 stay planned. The others are closed at 10:00 local
            // time on their planned day, signed by the same inspector they were inserted with.
            const bool open = m == month - 1 && inspector == *mechanic1;
            NewRow row{new_uuid(), *lift, date, true, "planned", inspector, {}};
            const auto id = insert_row(db, company, row, inspector);
            if (open) {
                planned_last.push_back(id);
                continue;
            }
            close_row(db, company, id, {"Замечаний нет", false, {}, morning(zone, date), {}}, inspector,
                      user_name(db, inspector));
            (m == month - 1 ? done_last : done_before).push_back(id);
        }
    }
    // Someone must have last month's rows still open: mechanic1's, overdue now.
    if (planned_last.empty()) {
        // Fallback when mechanic1 had nothing in last month's plan: reopens up to two rows from
        // the end of done_last. Popping them keeps the special cases below from picking a reopened
        // row. With five done rows, three remain; with one, the loop stops after a single pass.
        for (std::size_t i = 0; i < 2 && !done_last.empty(); ++i) {
            const auto id = done_last.back();
            done_last.pop_back();
            // Reopening has to undo what closing wrote: result, inspection time and signature are
            // cleared, and journal_date returns to the planned date.
            db.execute(
                "UPDATE inspections SET status = 'planned', result = NULL, inspected_at = NULL, signed_at = NULL, "
                "signed_by_name = NULL, inspector_id = ?, inspector_name = ?, journal_date = planned_date "
                "WHERE company_id = ? AND id = ?",
                {*mechanic1, user_name(db, *mechanic1), company, id});
        }
    }
    // The special rows come from last month first, then the month before.
    auto pool = done_last;
    pool.insert(pool.end(), done_before.begin(), done_before.end());
    // The cases below use pool[0] to pool[3]. With fewer rows the plain journal is kept and the
    // rest is skipped, including the export marks and the paper row; a later run will not add
    // them, because the journal is no longer empty.
    if (pool.size() < 4) {
        tx.commit();
        return;
    }
    const auto now = now_iso();
    // The month before last was printed at the start of last month.
    const auto printed = morning(zone, maintenance::date_text(maintenance::first_day(month - 1)), 12);
    for (const auto& id : done_before) {
        db.execute("UPDATE inspections SET exported_at = ? WHERE company_id = ? AND id = ?", {printed, company, id});
    }
    // pool[0] gets a defect with no remedy, pool[1] a defect already remedied, so both states can
    // be seen.
    db.execute("UPDATE inspections SET has_defects = 1, result = ? WHERE company_id = ? AND id = ?",
               {std::string("Не работает кнопка вызова на 3 этаже"), company, pool[0]});
    db.execute(
        "UPDATE inspections SET has_defects = 1, result = ?, remedy_note = ?, remedy_at = ? WHERE company_id = ? "
        "AND id = ?",
        {std::string("Ослаблено крепление поручня в кабине"), std::string("Поручень закреплен, крепеж заменен"),
         now, company, pool[1]});
    // The maintenance id is freshly generated here, not read from a maintenance row.
    db.execute("UPDATE inspections SET maintenance_id = ? WHERE company_id = ? AND id = ?",
               {new_uuid(), company, pool[2]});

    // A second row written for a lift already inspected, printed, then voided as a duplicate.
    const auto original = *find(db, company, pool[3]);
    // Columns of the found row are read by position: 2 as the lift id, 7 as the date. Reordering
    // what find returns would break this silently.
    const auto lift = lift_snapshot(db, company, original.text(2), false);
    if (lift) {
        const auto date = original.text(7);
        const auto id = insert_row(db, company, {new_uuid(), *lift, date, false, "planned", *mechanic2, {}}, *mechanic2);
        // Closed at 15:00, while the rows of the first pass are signed at 10:00, so the two
        // entries for the same day differ in time.
        close_row(db, company, id, {"Замечаний нет", false, {}, morning(zone, date, 15), {}}, *mechanic2,
                  user_name(db, *mechanic2));
        const auto exported = morning(zone, maintenance::date_text(maintenance::first_day(month)), 12);
        // Voiding keeps the row in the journal with its reason and the dispatcher's name; nothing
        // is deleted. It is inserted and closed first, so it carries a full signed entry.
        db.execute(
            "UPDATE inspections SET exported_at = ?, status = 'void', voided_at = ?, voided_by_name = ?, "
            "void_reason = ? WHERE company_id = ? AND id = ?",
            {exported, now, user_name(db, *dispatcher), std::string("Дубль записи"), company, id});
    }

    // Carried over from the paper book, three months back.
    maintenance::MonthPlan older(db, company, month - 3);
    // Only the first usable work becomes a row, hence the break at the end. Its id joins none of
    // the lists, so it gets no export mark.
    for (const auto& work : older.works()) {
        if (work.produces != "inspection" || work.dropped || without_journal.count(work.lift->object_id)) continue;
        const auto paper_lift = lift_snapshot(db, company, work.lift->id, true);
        if (!paper_lift) continue;
        const auto date = maintenance::date_text(work.day);
        const auto id = insert_row(db, company, {new_uuid(), *paper_lift, date, true, "planned", *mechanic2, {}},
                                   *mechanic2);
        close_row(db, company, id, {"Замечаний нет", false, {}, morning(zone, date), {}}, *mechanic2,
                  user_name(db, *mechanic2));
        db.execute("UPDATE inspections SET transcribed_at = ?, paper_number = ? WHERE company_id = ? AND id = ?",
                   {now, std::string("14"), company, id});
        break;
    }
    tx.commit();
}

}  // namespace velmo::inspections
