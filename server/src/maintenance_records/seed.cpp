/*
 * Fills the demo company with about a year of maintenance history, ending with a current month
 * that has open, overdue, partly done and planned work. seed_demo takes the plan of each month,
 * visits_of groups its works into visits, and Seeder writes the records and closes matching
 * inspections. Rows go in through insert_record and are then backdated by direct updates. The
 * order of the blocks matters: later ones read the moves and records left by earlier ones, and the
 * unique index allows one live plan row per lift and month.
 */
#include "maintenance_records/seed.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "common/clock.h"
#include "common/company_time.h"
#include "common/crypto.h"
#include "inspections/records.h"
#include "maintenance/cycle.h"
#include "maintenance/plan.h"
#include "maintenance_records/records.h"
#include "tickets/seed_images.h"

namespace velmo::maintenance_records {

namespace {

using maintenance::MonthPlan;
using maintenance::Work;

// The users of this list take the index modulo 4, so a change in its length has to be made there
// too. The first text is also used alone for the "previous maintenance" row.
const char* const kReports[] = {
    "Проверены тормоз и ловители, смазаны направляющие. Замечаний нет.",
    "Отрегулированы двери шахты на 2 и 5 этажах, почищены пороги.",
    "Заменена лампа освещения кабины, проверена двусторонняя связь.",
    "Осмотрены канаты и отводные блоки, подтянуто крепление купе кабины.",
};

// mechanic2 writes shorter reports.
const char* const kShortReports[] = {
    "ТО выполнено в полном объеме, лифт в работе.",
    "Почищен приямок, проверены концевые выключатели.",
    "Проверена работа ДК и вызывных аппаратов, замечаний нет.",
};

// Works of one day, object and mechanic, in plan order: a visit.
using VisitKey = std::tuple<std::int64_t, std::string, std::int64_t>;
// The map sorts by day first, so walking it goes through the month in date order and walking it
// backwards starts from the latest visit. Works without a mechanic are grouped under `nobody`, and
// dropped works are left out. The pointers lead into the plan, which must outlive the result. A
// visit is never empty, because an entry appears only when a work is pushed into it.
std::map<VisitKey, std::vector<const Work*>> visits_of(const MonthPlan& plan, std::int64_t nobody) {
    std::map<VisitKey, std::vector<const Work*>> out;
    for (const auto& work : plan.works()) {
        if (work.dropped) continue;
        out[{work.day, work.lift->object_id, work.mechanic.value_or(nobody)}].push_back(&work);
    }
    return out;
}

// Keeps what has to run on from one visit to the next: the report counter, so texts rotate across
// visits, and the photos already saved, so records share them. It opens no transaction; seed_demo
// holds one around all its calls.
class Seeder {
  public:
    Seeder(store::Database& db, files::FileStore& files, std::int64_t mechanic1, std::int64_t mechanic2)
        : db_(db),
          files_(files),
          zone_(company_zone(db, kCompany)),
          mechanic1_(mechanic1),
          mechanic2_(mechanic2) {}

    static constexpr const char* kCompany = "demo";

    // `hour` o'clock local time of a date, as an instant.
    std::string at(const std::string& date, int hour) const {
        // Takes the instant at which the local day starts and adds the hours in milliseconds, so
        // hour 16 adds 57,600,000.
        return iso_instant(*parse_iso_instant(day_bounds(zone_, date).start) +
                           std::int64_t{hour} * 3600 * 1000);
    }

    std::string photo(int n) {
        static const std::uint32_t colours[][2] = {{0x44617b, 0xd5dee8}, {0x6b5a3a, 0xeadfc8}};
        // Photos are saved on first use and reused by index, counted from 0. Asking for photo 1
        // first saves two files, "to-photo-1.png" and "to-photo-2.png", with alternating colours.
        while (static_cast<int>(photos_.size()) <= n) {
            const auto& colour = colours[photos_.size() % 2];
            photos_.push_back(files_
                                  .save(kCompany, mechanic1_, "maintenance",
                                        "to-photo-" + std::to_string(photos_.size() + 1) + ".png",
                                        "image/png", tickets::gradient_png(480, 320, colour[0], colour[1]))
                                  .key);
        }
        return photos_[n];
    }

    // A completed row of the plan's maintenance work, signed on the work's day.
    std::string complete(const MonthPlan& plan, const Work& work, std::int64_t performer, int hour,
                         const std::optional<std::string>& report, const std::vector<std::string>& media) {
        // insert_record stamps the row with the current time and cannot set a report, so the
        // update after it writes the completion and moves the times back: created at 8 o'clock on
        // the work's day, signed and updated at `hour`. The row carries the plan's slug, so the
        // lift must have no other live plan row in that month or the insert fails.
        auto row = planned_row(work, plan.period(), performer);
        row.description = maintenance::work_reason(work);
        insert_record(db_, kCompany, row, performer);
        const auto signed_at = at(row.date, hour);
        db_.execute(
            "UPDATE maintenance_records SET status = 'completed', report = ?, report_media = ?, signed_at = "
            "?, "
            "created_at = ?, updated_at = ? WHERE company_id = ? AND id = ?",
            {report ? store::Value(*report) : store::Value(nullptr), nlohmann::json(media).dump(), signed_at,
             at(row.date, 8), signed_at, kCompany, row.id});
        return row.id;
    }

    // The lift's inspection of that month closed on the same visit, through the inspections' own rows.
    void inspect(const MonthPlan& plan, const Work& work, std::int64_t performer, int hour,
                 const std::string& record_id) {
        // Void inspections are left out and planned ones sort first. A "done" row in front
        // therefore means that no planned one is left, and there is nothing to close.
        const auto live = db_.query(
            "SELECT id, status FROM inspections WHERE company_id = ? AND lift_id = ? AND period = ? AND "
            "status != "
            "'void' ORDER BY status = 'planned' DESC",
            {kCompany, work.lift->id, plan.period()});
        if (!live.empty() && live.front().text(1) == "done") return;
        std::string id;
        if (!live.empty()) {
            id = live.front().text(0);
        } else {
            // With no live inspection for the month, a planned one is written first, because
            // close_row works on an existing row. If the lift gives no snapshot, the maintenance
            // record simply stays without an inspection.
            const auto lift = inspections::lift_snapshot(db_, kCompany, work.lift->id, true);
            if (!lift) return;
            id = inspections::insert_row(
                db_, kCompany,
                {new_uuid(), *lift, maintenance::date_text(work.day), true, "planned", performer, {}},
                performer);
        }
        const auto date = maintenance::date_text(work.day);
        inspections::close_row(db_, kCompany, id, {"Замечаний нет", false, {}, at(date, hour), record_id},
                               performer, inspections::user_name(db_, performer));
    }

    // Closes every work of a visit; the report and photos go to the first lift of mechanic1's visits.
    void close_visit(const MonthPlan& plan, const std::vector<const Work*>& works, std::int64_t performer,
                     std::size_t lifts = 0) {
        // Only maintenance works are counted, so the `lifts` limit and the hours pass over other
        // kinds of work; 0 closes them all. Hours run from 10 to 15 and start again, so the
        // seventh lift is signed at 10 like the first.
        std::size_t closed = 0;
        for (const auto* work : works) {
            if (work->produces != "maintenance") continue;
            if (lifts && closed == lifts) break;
            const int hour = 10 + static_cast<int>(closed % 6);
            std::optional<std::string> report;
            std::vector<std::string> media;
            if (performer == mechanic1_) {
                // The counter runs across visits. Every record closed here for mechanic1 gets a
                // report, and every third one a photo: the counter is 1, 4, 7 after the increment,
                // which picks photos 0, 1, 0.
                report = kReports[reports_++ % 4];
                if (reports_ % 3 == 1) media.push_back(photo(static_cast<int>(reports_ / 3) % 2));
            }
            const auto id = complete(plan, *work, performer, hour, report, media);
            inspect(plan, *work, performer, hour, id);
            ++closed;
        }
    }

    // Moves a visit's works to another day of its month, as a hand move.
    void move(const MonthPlan& plan, const std::vector<const Work*>& works, std::int64_t day) {
        // The move goes to the database only, and the plan passed in keeps its old days. A
        // MonthPlan has to be built again to see it. Moving the same work twice replaces the date,
        // since the key is company, period, lift and kind of output.
        for (const auto* work : works) {
            db_.execute(
                "INSERT INTO maintenance_works (company_id, lift_id, period, produces, date, shifted, "
                "updated_at) "
                "VALUES (?, ?, ?, ?, ?, 1, ?) ON CONFLICT (company_id, period, lift_id, produces) DO UPDATE "
                "SET "
                "date = excluded.date, shifted = 1, updated_at = excluded.updated_at",
                {kCompany, work->lift->id, plan.period(), work->produces, maintenance::date_text(day),
                 now_iso()});
        }
    }

    // Work outside the plan, written and signed by hand on `date`.
    std::string unplanned(const maintenance::PlanLift& lift, const std::string& type, const std::string& date,
                          std::int64_t performer, const std::string& description, int hour) {
        // No plan slug is set, so the unique index does not apply and the row can stand beside the
        // plan's own row for that lift and month. The period is cut from the date: "2026-03-05"
        // gives "2026-03".
        NewRecord row;
        row.id = new_uuid();
        row.lift_id = lift.id;
        row.lift_name = lift.name();
        row.object_id = lift.object_id;
        row.work_type = type;
        row.date = date;
        row.period = date.substr(0, 7);
        row.performer_id = performer;
        row.description = description;
        row.creator_name = inspections::user_name(db_, performer);
        insert_record(db_, kCompany, row, performer);
        db_.execute(
            "UPDATE maintenance_records SET status = 'completed', signed_at = ?, created_at = ?, updated_at = ? "
            "WHERE company_id = ? AND id = ?",
            {at(date, hour), at(date, hour), at(date, hour), kCompany, row.id});
        return row.id;
    }

    std::int64_t mechanic1() const { return mechanic1_; }
    std::int64_t mechanic2() const { return mechanic2_; }
    store::Database& db() { return db_; }

  private:
    store::Database& db_;
    files::FileStore& files_;
    const TimeZone& zone_;
    std::int64_t mechanic1_, mechanic2_;
    std::vector<std::string> photos_;
    std::size_t reports_ = 0;
};

std::optional<std::int64_t> user_by_email(store::Database& db, const std::string& email) {
    const auto row = db.query_one("SELECT id FROM users WHERE email = ?", {email});
    return row ? std::optional(row->integer(0)) : std::nullopt;
}

}  // namespace

void seed_demo(store::Database& db, files::FileStore& files) {
    const std::string company = Seeder::kCompany;
    // Nothing is written unless the demo company exists and has no records at all; voided and
    // deleted ones count too. This makes a repeated start harmless to data that is already there.
    if (!db.query_one("SELECT 1 FROM companies WHERE id = ?", {company})) return;
    if (db.query_one("SELECT 1 FROM maintenance_records WHERE company_id = ?", {company})) return;
    const auto mechanic1 = user_by_email(db, "mechanic1@demo.velmo.test");
    const auto mechanic2 = user_by_email(db, "mechanic2@demo.velmo.test");
    const auto dispatcher = user_by_email(db, "dispatcher@demo.velmo.test");
    const auto admin = user_by_email(db, "admin@demo.velmo.test");
    // All four people are needed by the blocks below, so this is checked before the first write.
    if (!mechanic1 || !mechanic2 || !dispatcher || !admin) return;
    Seeder seed(db, files, *mechanic1, *mechanic2);
    const auto today = *maintenance::day_of(velmo::today(company_zone(db, company)));
    // Months are running numbers, so `month - 12` crosses a year's end without any extra handling.
    const int month = maintenance::month_of_day(today);

    // Houses without any journal yet stay so: their lifts can still be removed from the register.
    std::set<std::string> without_journal;
    for (const auto& row : db.query("SELECT id FROM objects WHERE company_id = ? AND title IN (?, ?)",
                                    {company, std::string("ЖК Солнечный"), std::string("ЖК Фестивальный")})) {
        without_journal.insert(row.text(0));
    }
    const auto journaled = [&](const std::vector<const Work*>& works) {
        // All works of a visit share one object, so the first answers for the rest.
        return !without_journal.count(works.front()->lift->object_id);
    };

    // Everything is written in one transaction, because the check above takes a single record as a
    // sign that the seed has run; half a history would never be completed.
    auto tx = db.transaction();
    // The two months before: done, except mechanic1's last visit of last month, carried over.
    std::optional<std::string> previous_record;
    for (const int m : {month - 2, month - 1}) {
        MonthPlan plan(db, company, m);
        const auto visits = visits_of(plan, 0);
        VisitKey carried{};
        for (const auto& [key, works] : visits) {
            // Visits come in date order, so the last match stays and is the latest one. In the
            // earlier of the two months nothing matches and no visit is carried over.
            if (m == month - 1 && std::get<2>(key) == *mechanic1 && journaled(works)) carried = key;
        }
        for (const auto& [key, works] : visits) {
            if (!journaled(works) || key == carried) continue;
            // Key 0 means that the plan names no mechanic; mechanic2 then stands in as the
            // performer.
            const auto performer = std::get<2>(key) ? std::get<2>(key) : *mechanic2;
            seed.close_visit(plan, works, performer);
        }
    }

    // A row written twice by hand and voided as a duplicate.
    if (const auto original = db.query_one(
            "SELECT lift_id, lift_name, object_id, work_type, date, period, performer_id FROM "
            "maintenance_records "
            "WHERE company_id = ? AND period = ? AND performer_id = ? ORDER BY date DESC LIMIT 1",
            {company, maintenance::period_text(month - 1), *mechanic1})) {
        // The copy has no plan slug on purpose: it goes in as "completed" for the same lift and
        // month as its original, and with a slug the unique index would refuse it before the
        // update below can void it.
        NewRecord row{new_uuid(),
                      original->text(0),
                      original->text(1),
                      original->text(2),
                      original->text(3),
                      std::nullopt,
                      original->text(4),
                      original->text(5),
                      "completed",
                      original->integer(6),
                      std::string("Повторная запись"),
                      inspections::user_name(db, *mechanic1)};
        insert_record(db, company, row, *mechanic1);
        db.execute(
            "UPDATE maintenance_records SET signed_at = ?, status = 'voided', voided_at = ?, voided_by = ?, "
            "voided_by_name = ?, void_reason = ? WHERE company_id = ? AND id = ?",
            {seed.at(row.date, 16), now_iso(), *dispatcher, inspections::user_name(db, *dispatcher),
             std::string("Дубль записи"), company, row.id});
    }

    // Carried over from the paper book, three months back.
    {
        MonthPlan plan(db, company, month - 3);
        for (const auto& [key, works] : visits_of(plan, 0)) {
            if (!journaled(works) || std::get<2>(key) != *mechanic1) continue;
            // Only one row is written, for the first suitable visit of mechanic1, and its
            // inspection is not closed here. The block for the year before finds this row and
            // passes over that lift.
            const auto* work = works.front();
            if (work->produces != "maintenance") continue;
            const auto id =
                seed.complete(plan, *work, *mechanic1, 12, std::string("Выполнено по регламенту"), {});
            db.execute(
                "UPDATE maintenance_records SET paper_number = ?, transcribed_at = ? WHERE company_id = ? "
                "AND id = ?",
                {std::string("27"), now_iso(), company, id});
            break;
        }
    }

    // This month, mechanic1: a visit today, one overdue, one partly done, one done before today; a planned
    // row waiting on today's visit. Visits are moved by hand where the month has not got that far yet.
    {
        MonthPlan plan(db, company, month);
        // `past` takes visits before today, `ahead` those of today and later, both in date order
        // and only for mechanic1.
        std::vector<std::vector<const Work*>> past, ahead;
        bool overdue = false;  // an open visit this seed leaves alone (a house without journal)
        bool visit_today = false;
        for (const auto& [key, works] : visits_of(plan, 0)) {
            if (std::get<2>(key) != *mechanic1) continue;
            const auto day = std::get<0>(key);
            if (!journaled(works)) {
                // An overdue visit in a house without a journal is never closed by this seed, so
                // it already serves as the open one and lowers the number of past visits needed
                // below.
                overdue = overdue || day < today;
                continue;
            }
            if (day == today) visit_today = true;
            (day < today ? past : ahead).push_back(works);
        }
        // With no visit today, the nearest later one is brought forward, but only if today is a
        // working day. It is taken out of `ahead` so that the next loop does not move it again.
        if (!visit_today && plan.week().working(today)) {
            for (auto it = ahead.begin(); it != ahead.end(); ++it) {
                if ((*it).front()->day > today) {
                    seed.move(plan, *it, today);
                    ahead.erase(it);
                    break;
                }
            }
        }
        std::vector<std::int64_t> free_days;  // working days before today, latest first
        for (auto day = today - 1; day >= maintenance::first_day(month); --day) {
            if (plan.week().working(day)) free_days.push_back(day);
        }
        // Three past visits cover one left overdue, one partly done and one done. When an overdue
        // one already exists, two are enough.
        const std::size_t wanted = overdue ? 2 : 3;
        std::size_t moved = 0;
        // Takes visits from the end of the month, so the nearest ones keep their dates, and gives
        // each a different day. With one past visit, three wanted and the 9th and 8th free, the
        // last visit goes to the 9th and the one before it to the 8th. It stops early when visits
        // or free days run out, as on the first of a month, which has no earlier day.
        for (auto it = ahead.rbegin();
             it != ahead.rend() && past.size() + moved < wanted && moved < free_days.size(); ++it) {
            if ((*it).front()->day == today) continue;
            seed.move(plan, *it, free_days[moved++]);
        }
    }
    {
        // The plan is built again because the moves above exist only in the database.
        MonthPlan plan(db, company, month);
        std::vector<std::pair<VisitKey, std::vector<const Work*>>> past, current;
        for (const auto& [key, works] : visits_of(plan, 0)) {
            if (!journaled(works)) continue;
            if (std::get<0>(key) < today) past.emplace_back(key, works);
            if (std::get<0>(key) == today) current.emplace_back(key, works);
        }
        // The latest past visit of each mechanic stays overdue (mechanic1's only when no other is open);
        // mechanic1's next one with several lifts is partly done.
        std::set<std::int64_t> overdue;
        // Mechanics who already have an open visit in a house without a journal are entered first,
        // so none of their other past visits is left open as well.
        for (const auto& [key, works] : visits_of(plan, 0)) {
            if (!journaled(works) && std::get<0>(key) < today) overdue.insert(std::get<2>(key));
        }
        bool part_done = false;
        for (auto it = past.rbegin(); it != past.rend(); ++it) {
            const auto mechanic = std::get<2>(it->first);
            // insert succeeds only the first time a mechanic is met, and the walk starts from the
            // latest visit, so that one stays open. If mechanic1 has visits on the 3rd, 5th and
            // 9th and nothing else open, the 9th is left, the 5th is partly done if it has several
            // maintenance works, and the 3rd is closed.
            if (overdue.insert(mechanic).second) continue;
            const auto lifts = std::count_if(it->second.begin(), it->second.end(),
                                             [](const Work* w) { return w->produces == "maintenance"; });
            if (mechanic == *mechanic1 && !part_done && lifts > 1) {
                seed.close_visit(plan, it->second, mechanic, 1);
                part_done = true;
                continue;
            }
            seed.close_visit(plan, it->second, mechanic ? mechanic : *mechanic2);
        }
        for (const auto& [key, works] : current) {
            if (std::get<2>(key) != *mechanic1) continue;
            const auto* work = works.front();
            // No update follows the insert, so the row stays planned. The dispatcher is its author
            // and mechanic1 its performer, which is how a row prepared for somebody else looks.
            auto row = planned_row(*work, plan.period(), *mechanic1);
            row.description = std::string("Проверить работу ловителей после замены башмаков");
            row.creator_name = inspections::user_name(db, *dispatcher);
            insert_record(db, company, row, *dispatcher);
            // The same kind of work on that lift the last time it fell due: "previous maintenance".
            for (int m = month - 4; m >= month - 12; --m) {
                MonthPlan older(db, company, m);
                const auto same =
                    std::find_if(older.works().begin(), older.works().end(), [&](const Work& w) {
                        return w.lift->id == work->lift->id && w.produces == "maintenance" &&
                               std::string_view(w.kind.slug) == work->kind.slug;
                    });
                if (same == older.works().end()) continue;
                seed.complete(older, *same, *mechanic1, 11, std::string(kReports[0]), {});
                break;
            }
            break;
        }
    }

    // The year before: every maintenance work of the journaled houses done, reported and its inspection
    // closed on the same visit; two rows of the oldest months were carried over from the paper book.
    {
        // Finds plan rows that the blocks above have already written in these months, the paper
        // one and the "previous maintenance" one. Their lifts are skipped, since a second live
        // plan row would make the insert fail.
        const auto recorded = [&](const std::string& lift, const std::string& period) {
            return db
                .query_one("SELECT 1 FROM maintenance_records WHERE company_id = ? AND lift_id = ? AND period = ? "
                           "AND plan_slug IS NOT NULL AND status != 'voided'",
                           {company, lift, period})
                .has_value();
        };
        std::size_t written = 0;
        int paper = 14;
        // Ten months, from twelve back to three back; the two newer ones were closed above.
        for (int m = month - 12; m <= month - 3; ++m) {
            MonthPlan plan(db, company, m);
            for (const auto& [key, works] : visits_of(plan, 0)) {
                if (!journaled(works)) continue;
                const auto performer = std::get<2>(key) ? std::get<2>(key) : *mechanic2;
                int hour = 10;
                for (const auto* work : works) {
                    if (work->produces != "maintenance" || recorded(work->lift->id, plan.period())) continue;
                    // `written` counts over both mechanics and all months, so the texts change
                    // from record to record. Anyone other than mechanic1 gets the short ones.
                    const std::string report = performer == *mechanic1 ? kReports[written % 4]
                                                                       : kShortReports[written % 3];
                    ++written;
                    const auto id = seed.complete(plan, *work, performer, hour, report, {});
                    // The hour goes up only after both calls have used it, so a record and its
                    // inspection are signed at the same time and the next lift an hour later.
                    seed.inspect(plan, *work, performer, hour++, id);
                    // Only the first two records written for the oldest month get paper numbers,
                    // 14 and 15.
                    if (m == month - 12 && paper < 16) {
                        db.execute(
                            "UPDATE maintenance_records SET paper_number = ?, transcribed_at = ? WHERE "
                            "company_id = ? AND id = ?",
                            {std::to_string(paper++), now_iso(), company, id});
                    }
                }
            }
        }
    }

    // Work outside the plan: a statutory check and a repair last month, a call-out this month; a repair
    // written on the wrong lift and deleted; and a planned row for mechanic2's next visit.
    {
        MonthPlan last(db, company, month - 1);
        const maintenance::Work* first1 = nullptr;
        const maintenance::Work* first2 = nullptr;
        const maintenance::Work* other2 = nullptr;
        for (const auto& [key, works] : visits_of(last, 0)) {
            if (!journaled(works)) continue;
            for (const auto* work : works) {
                if (work->produces != "maintenance") continue;
                // Visits come in date order, so these are each mechanic's earliest maintenance
                // works of last month. `other2` has to be on another lift than `first2`, so the
                // repair entered on the wrong lift does not land on the one that was really
                // repaired.
                if (std::get<2>(key) == *mechanic1 && !first1) first1 = work;
                if (std::get<2>(key) == *mechanic2) {
                    if (!first2) {
                        first2 = work;
                    } else if (!other2 && work->lift->id != first2->lift->id) {
                        other2 = work;
                    }
                }
            }
        }
        if (first1) {
            seed.unplanned(*first1->lift, "ПТО", maintenance::date_text(first1->day), *mechanic1,
                           "Подготовка к периодическому техническому освидетельствованию: проверены "
                           "ограничитель скорости и буферы",
                           15);
        }
        if (first2) {
            // The repair is dated the day after the maintenance. Its period follows its date, so
            // after a work on the last day of the month it belongs to the next one.
            seed.unplanned(*first2->lift, "ТР", maintenance::date_text(first2->day + 1), *mechanic2,
                           "Заменен башмак противовеса, отрегулирован датчик точной остановки", 14);
        }
        if (other2) {
            const auto id = seed.unplanned(*other2->lift, "ТР", maintenance::date_text(other2->day + 1),
                                           *mechanic2, "Заменен башмак противовеса", 16);
            // The row keeps the status "completed" and only gets the deletion marks, dated a day
            // after the repair. The list route therefore still returns it when voided rows are
            // asked for.
            db.execute(
                "UPDATE maintenance_records SET deleted_at = ?, deleted_by = ?, deleted_by_name = ?, "
                "delete_reason = ? WHERE company_id = ? AND id = ?",
                {seed.at(maintenance::date_text(other2->day + 2), 9), *admin, inspections::user_name(db, *admin),
                 std::string("Запись внесена не по тому лифту"), company, id});
        }

        MonthPlan plan(db, company, month);
        const maintenance::Work* call_out = nullptr;
        const maintenance::Work* next2 = nullptr;
        for (const auto& [key, works] : visits_of(plan, 0)) {
            if (!journaled(works) || std::get<2>(key) != *mechanic2) continue;
            for (const auto* work : works) {
                if (work->produces != "maintenance") continue;
                if (!call_out) call_out = work;
                // Only a work after today that is not done will do: past visits have been closed
                // above, and their lifts already hold a plan row for this month.
                if (!next2 && work->day > today && !work->done) next2 = work;
            }
        }
        if (call_out) {
            // Two days ago, but not before the month begins: on the 10th this gives the 8th, on
            // the 2nd it gives the 1st.
            seed.unplanned(*call_out->lift, "Аварийный выезд", maintenance::date_text(std::max(
                                                                   maintenance::first_day(month), today - 2)),
                           *mechanic2, "Остановка лифта между этажами, пассажиров нет. Сброшена ошибка привода дверей",
                           21);
        }
        if (next2) {
            auto row = planned_row(*next2, plan.period(), *mechanic2);
            row.description = std::string("Проверить натяжение канатов ограничителя скорости");
            row.creator_name = inspections::user_name(db, *dispatcher);
            insert_record(db, company, row, *dispatcher);
        }
    }
    tx.commit();
}

}  // namespace velmo::maintenance_records
