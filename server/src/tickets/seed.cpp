/*
 * Fills an empty ticket table with demo tickets for two companies, all inside one transaction.
 * Each company function looks up its people and lifts, describes the tickets as Sample values and
 * passes them to Seeder::write. A Sample holds little more than a start time, a status and the
 * people; write derives the other moments and the timeline by stepping a running time forward,
 * then saves the result through a Book. Start times are offsets from the current clock, so the
 * data looks recent whenever it is seeded.
 */
#include "tickets/seed.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "accounts/directory.h"
#include "common/clock.h"
#include "common/crypto.h"
#include "files/file_store.h"
#include "tickets/book.h"
#include "tickets/seed_images.h"

namespace velmo::tickets {

namespace {

// Durations in milliseconds, the unit of Sample::created and now_millis(), so they can be added to
// either directly.
constexpr std::int64_t kMinute = 60'000;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr std::int64_t kDay = 24 * kHour;

// Tickets and events store a name beside the id, so both are looked up once and carried together.
struct Person {
    std::int64_t id = 0;
    std::string name;
};

// One lift together with its building; a ticket copies these values rather than looking them up
// again.
struct Place {
    std::string object_id, object_name;
    std::optional<std::string> lift_id, lift_name, lift_number, entrance;
};

// One demo ticket: when it was made and how far it got; the timeline is written from that.
struct Sample {
    std::int64_t created = 0;  // unix millis
    std::string kind;
    std::string status;
    std::string description;
    std::optional<Person> creator;
    // Without a mechanic, write skips the acceptance, the trip and the photos, whatever the status
    // says.
    std::optional<Person> mechanic;
    std::string source = "manual";
    std::optional<std::string> stage;  // while in progress
    std::string report;                // completed, archived, waiting
    int photos = 0;                    // how many of the demo photos
    // Read only for archived samples: true archives a day after completion with no author, false
    // three hours after it in the dispatcher's name.
    bool auto_archived = true;
    bool russian = false;              // server titles in Russian rather than English
    // Any value will do while places exist, because write wraps it round their number.
    std::optional<std::size_t> place;  // index into the places; none for a proposed ticket without object
};

// Sets the four values each sample has; the rest keep their defaults, so a sample starts with no
// people, no place, no report and the source "manual".
Sample sample_of(std::int64_t created, std::string kind, std::string status, std::string description) {
    Sample sample;
    sample.created = created;
    sample.kind = std::move(kind);
    sample.status = std::move(status);
    sample.description = std::move(description);
    return sample;
}

// Writes the tickets of one company. It keeps references to the database and the file store, which
// must outlive it. company_ has to stay declared above book_, because members are initialised in
// order of declaration and book_ is built from company_.
class Seeder {
  public:
    Seeder(store::Database& db, files::FileStore& files, std::string company)
        : db_(db), files_(files), company_(std::move(company)), book_(db, company_) {}

    // An unknown login and a user who is not a member of this company both give nullopt; the
    // caller decides who is indispensable.
    std::optional<Person> person(const char* login) {
        accounts::Directory directory(db_);
        const auto user = directory.user_by_login(login);
        if (!user || !directory.is_member(company_, user->id)) return std::nullopt;
        return Person{user->id, user->name};
    }

    std::vector<Place> places() {
        std::vector<Place> out;
        // NULLIF turns an empty text into NULL so that COALESCE moves on to the next choice: a
        // building without a title is shown by its address. The halving is integer division, so
        // three lifts give a lower bound of 1 and a single lift gives 0. Decommissioned lifts are
        // not returned but still count towards that half.
        for (const auto& row : db_.query(
                 "SELECT o.id, COALESCE(NULLIF(o.title, ''), o.address, ''), l.id, "
                 "COALESCE(NULLIF(l.location, ''), NULLIF(l.model_name, '')), "
                 "COALESCE(NULLIF(l.factory_number, ''), NULLIF(l.registration_number, '')), l.entrance "
                 "FROM objects o JOIN lifts l ON l.object_id = o.id AND l.company_id = o.company_id "
                 "WHERE o.company_id = ? AND l.decommissioned_at IS NULL "
                 // Tickets go to the later half of each building's lifts: the others stay free of them, so
                 // deleting a lift can still be tried on the demo data.
                 "AND l.position >= (SELECT COUNT(*) FROM lifts m WHERE m.object_id = o.id) / 2 "
                 "ORDER BY o.position, l.position",
                 {company_})) {
            // The values are matched by position, so the SELECT columns and the fields of Place
            // must keep the same order.
            out.push_back({row.text(0), row.text(1), row.text(2), row.optional_text(3), row.optional_text(4),
                           row.optional_text(5)});
        }
        return out;
    }

    // Files are stored on demand and then shared by later tickets. A first call for one photo
    // saves photo-1.png; a later call for two saves only photo-2.png and returns both keys. A
    // shared file therefore stays saved under whoever needed it first.
    std::vector<std::string> photos(const Person& by, int count) {
        static const std::uint32_t colours[][2] = {
            {0x5b7c99, 0xc9d6e3}, {0x8a6d3b, 0xe8dcc4}, {0x3d6b4f, 0xcfe3d6}, {0x7a4a5e, 0xe6d0da}};
        while (static_cast<int>(photo_keys_.size()) < count) {
            const auto& colour = colours[photo_keys_.size() % 4];
            const auto file = files_.save(company_, by.id, "ticket",
                                          "photo-" + std::to_string(photo_keys_.size() + 1) + ".png",
                                          "image/png", gradient_png(320, 240, colour[0], colour[1]));
            photo_keys_.push_back(file.key);
        }
        // The loop above guarantees at least count keys, which keeps this range inside the vector.
        return {photo_keys_.begin(), photo_keys_.begin() + count};
    }

    // Follows one ticket from creation to its final status, moving last forward at each step. The
    // blocks must stay in this order, since each later moment is counted from where the previous
    // block left last. The dispatcher is the author of the assignment and of an archiving done by
    // hand.
    void write(const Sample& sample, const std::vector<Place>& places,
               const std::optional<Person>& dispatcher) {
        Ticket t;
        t.id = new_uuid();
        // Numbers are taken in the order of the calls to write, which is why seed_demo_company
        // sorts its samples first.
        t.short_id = book_.next_short_id();
        // The index wraps: with 5 places, index 7 picks place 2. The check for an empty list also
        // prevents a modulo by zero.
        if (sample.place && !places.empty()) {
            const Place& place = places[*sample.place % places.size()];
            t.object_id = place.object_id;
            t.object_name = place.object_name;
            t.lift_id = place.lift_id;
            t.lift_name = place.lift_name;
            t.lift_number = place.lift_number;
            t.entrance = place.entrance;
        }
        t.description = sample.description;
        t.ticket_type = sample.kind;
        t.status = sample.status;
        t.source = sample.source;
        t.created_at = iso_instant(sample.created);
        if (sample.creator) {
            t.creator_id = sample.creator->id;
            t.creator_name = sample.creator->name;
        }
        const bool ru = sample.russian;
        std::vector<Event> events;
        // Passing nullopt as the person leaves the event without an author.
        const auto add = [&](const char* type, const std::string& title, std::int64_t at,
                             const std::optional<Person>& by) {
            events.push_back({type, title, iso_instant(at), by ? std::optional(by->id) : std::nullopt,
                              by ? std::optional(by->name) : std::nullopt});
        };
        std::int64_t last = sample.created;
        add("created", ru ? "Заявка создана" : "Ticket created", last, sample.creator);
        const bool incident = sample.kind == "stuck" || sample.kind == "stopped";
        // The incident itself is set seven minutes before the ticket that reports it.
        if (incident) t.event_time = iso_instant(sample.created - 7 * kMinute);

        // This also runs for a "new" ticket, which is how one can be assigned and yet not
        // accepted.
        if (sample.mechanic) {
            t.assignee_id = sample.mechanic->id;
            t.assignee_name = sample.mechanic->name;
            last += 4 * kMinute;
            add("mechanicAssigned", ru ? "Механик назначен" : "Mechanic assigned", last, dispatcher);
        }
        const bool worked = sample.status != "new" && sample.status != "proposed";
        if (worked && sample.mechanic) {
            last += 6 * kMinute;
            t.accepted_at = iso_instant(last);
            t.field_stage = "accepted";
            add("statusChanged", ru ? "В работе" : "In progress", last, sample.mechanic);
            // Waiting, completed and archived tickets go through the whole trip, while one in
            // progress stops at its own stage: "accepted" ends here, "enRoute" gets a departure
            // and only "onSite" gets an arrival. The trip sets fields on the ticket but adds no
            // events.
            const bool travelled = sample.status != "in_progress" || sample.stage != "accepted";
            if (travelled) {
                last += 9 * kMinute;
                // A car still on the way left a quarter of an hour ago, so its trip is tracked today.
                if (sample.status == "in_progress" && sample.stage == "enRoute") last = std::max(last, now_millis() - 15 * kMinute);
                t.en_route_at = iso_instant(last);
                // For a car that left a quarter of an hour ago this lies 20 minutes ahead of now;
                // for one that has arrived it is four minutes after the arrival.
                t.en_route_eta_at = iso_instant(last + 35 * kMinute);
                t.field_stage = "enRoute";
            }
            if (travelled && (sample.status != "in_progress" || sample.stage == "onSite")) {
                last += 31 * kMinute;
                t.arrived_at = iso_instant(last);
                t.field_stage = "onSite";
            }
        }
        if (!sample.report.empty()) {
            last += 40 * kMinute;
            t.completion_report = sample.report;
            add("statusChanged", ru ? "Добавлена запись в отчет" : "Report entry added", last,
                sample.mechanic);
        }
        // The mechanic is required because the files are saved in their name. The event shares the
        // moment of the report entry.
        if (sample.photos > 0 && sample.mechanic) {
            t.report_media = photos(*sample.mechanic, sample.photos);
            t.photos = {t.report_media.front()};
            add("photoAdded", ru ? "Добавлено фото" : "Photo added", last, sample.mechanic);
        }
        if (sample.status == "waiting") {
            last += 5 * kMinute;
            add("statusChanged", ru ? "Ожидание" : "Awaiting parts", last, sample.mechanic);
        }
        // An archived ticket passes through completion first. For a stuck lift with a mechanic and
        // a report, counted in minutes from creation: assigned 4, accepted 10, en route 19,
        // arrived 50, report 90, completed 105. Counting back from 105 puts the evacuation at 93
        // and the resolution at 95.
        if (sample.status == "completed" || sample.status == "archived") {
            last += 15 * kMinute;
            if (incident) t.resolution_time = iso_instant(last - 10 * kMinute);
            if (sample.kind == "stuck") t.evacuated_at = iso_instant(last - 12 * kMinute);
            add("completed", ru ? "Заявка выполнена" : "Completed", last, sample.mechanic);
        }
        if (sample.status == "archived") {
            if (sample.auto_archived) {
                last += kDay;
                add("statusChanged", ru ? "Auto archived after 24 hours" : "Auto-archived in 24 hours", last,
                    std::nullopt);
            } else {
                last += 3 * kHour;
                add("statusChanged", ru ? "В архиве" : "Archived", last, dispatcher);
            }
        }
        // Only the moment given to save is held to the present; the events keep the times worked
        // out above.
        book_.save(t, std::nullopt, events, iso_instant(std::min(last, now_millis())));
    }

  private:
    store::Database& db_;
    files::FileStore& files_;
    std::string company_;
    Book book_;
    // Keys of the photos stored so far, in the order of their numbers; photos() only appends to
    // it.
    std::vector<std::string> photo_keys_;
};

const char* const kHold = "Работы приостановлены — Ожидание запчастей";

void seed_demo_company(store::Database& db, files::FileStore& files) {
    Seeder seeder(db, files, "demo");
    const auto admin = seeder.person("admin@demo.velmo.test");
    const auto director = seeder.person("director@demo.velmo.test");
    const auto dispatcher = seeder.person("dispatcher@demo.velmo.test");
    const auto m1 = seeder.person("mechanic1@demo.velmo.test");
    const auto m2 = seeder.person("mechanic2@demo.velmo.test");
    const auto uk = seeder.person("uk@demo.velmo.test");
    // Only these three people are indispensable. If admin, director or uk is missing, their
    // tickets are written without a creator. Returning here is not an error: seed_demo goes on to
    // the second company and commits.
    if (!dispatcher || !m1 || !m2) return;
    const auto places = seeder.places();
    if (places.empty()) return;
    // Read once, so that the offsets of all samples count from the same moment.
    const std::int64_t now = now_millis();

    // One template of the history. The completed samples further down take the texts of a stuck
    // and a stopped lift from history[0] and history[1], so those two entries must stay in front.
    struct Text {
        const char* kind;
        const char* description;
        const char* report;
        const char* source;
    };
    // The history: every kind of the vocabulary, completed and archived over the last two months.
    static const Text history[] = {
        {"stuck", "Застревание между 5 и 6 этажами, в кабине двое взрослых.",
         "Пассажиры эвакуированы. Заменен датчик точной остановки.", "manual"},
        {"stopped", "Лифт стоит на первом этаже, не реагирует на вызов.",
         "Сработал автомат в шкафу управления. Устранено замыкание в цепи вызывных постов.", "intercom_call"},
        {"emergency", "Рывки при разгоне кабины, стук в шахте.",
         "Отрегулированы башмаки кабины, смазаны направляющие.", "manual"},
        {"intercom", "Нет связи с диспетчером из кабины.", "Заменен переговорный модуль ДС.", "manual"},
        {"dispatch_control", "Сигнал диспетчерского контроля: открыта дверь шахты на 9 этаже.",
         "Дверь шахты закрыта, замок отрегулирован.", "dispatch"},
        {"qr_code", "Житель сообщил по QR-коду: не горит свет в кабине.", "Заменены светильники кабины.",
         "qr_code"},
        {"maintenance", "Плановое ТО-1.", "ТО-1 выполнено по карте.", "plan"},
        {"repair", "Текущий ремонт: замена роликов дверей кабины.", "Ролики заменены, двери ходят плавно.",
         "manual"},
        {"repair_emergency", "Аварийный ремонт после залива приямка.",
         "Приямок осушен, заменен концевой выключатель.", "manual"},
        {"pto", "Подготовка к периодическому техническому освидетельствованию.",
         "Замечания устранены, лифт готов к ПТО.", "email"},
        {"malfunction", "Скрип дверей кабины на всех этажах.", "Смазаны механизмы дверей.", "manual"},
    };
    // Picked by remainder; the dispatcher stands here twice and so creates a third of the history.
    const std::optional<Person> creators[] = {dispatcher, uk, m1, admin, director, dispatcher};

    std::vector<Sample> samples;
    for (int i = 0; i < 40; ++i) {
        const Text& text = history[i % std::size(history)];
        // Steps of 31 hours move each ticket seven hours on in the day, and the remainder of 5
        // adds up to 188 minutes more. The first starts 59 days ago, the last, i = 39, about eight
        // and a half.
        Sample sample = sample_of(now - 59 * kDay + i * 31 * kHour + (i % 5) * 47 * kMinute, text.kind,
                                  "archived", text.description);
        sample.creator = creators[i % std::size(creators)];
        // Every third ticket goes to the second mechanic: 14 of the 40, with 26 left for the
        // first.
        sample.mechanic = i % 3 == 0 ? m2 : m1;
        sample.source = text.source;
        sample.report = text.report;
        sample.auto_archived = i % 4 != 0;
        sample.russian = i % 2 == 1;
        // Tickets 0, 9, 18, 27 and 36 have a photo, and they share a single stored file.
        sample.photos = i % 9 == 0 ? 1 : 0;
        sample.place = static_cast<std::size_t>(i * 3);
        samples.push_back(std::move(sample));
    }
    // The history above ends about nine days ago: one closed ticket a day since then, for both mechanics
    // at varied hours, so the last weeks read as daily work. Most kinds carry no incident time: their
    // closing moment is the timeline's completion.
    for (int day = 8; day >= 1; --day) {
        // 7 and the 11 templates have no common factor, so the eight days get eight different
        // templates: day 8 takes index 1, day 7 index 5, day 1 index 7.
        const Text& text = history[(day * 7) % std::size(history)];
        // Day 3 gets 22 and the others fall between 8 and 18, for example 6 + 40 % 14 = 18 on day
        // 8. The value less 12 is added to the present time, so these are true hours of the day
        // only when seeding runs at noon; otherwise the whole spread shifts.
        const std::int64_t hour = day % 6 == 3 ? 22 : 6 + (day * 5) % 14;
        Sample sample = sample_of(now - day * kDay + (hour - 12) * kHour + (day % 4) * 13 * kMinute, text.kind,
                                  "archived", text.description);
        sample.creator = creators[day % std::size(creators)];
        sample.mechanic = day % 2 == 0 ? m1 : m2;
        sample.source = text.source;
        sample.report = text.report;
        // The last two days are archived by hand after three hours. Day 1 opens 24 h 47 min ago
        // and is completed 105 minutes later, so archiving a full day after that would fall 58
        // minutes into the future.
        sample.auto_archived = day > 2;
        sample.russian = day % 3 == 0;
        sample.place = static_cast<std::size_t>(day * 2 + 1);
        samples.push_back(std::move(sample));
    }
    // Completed within the last day (older ones are archived on their own); incident kinds with both times.
    for (int i = 0; i < 10; ++i) {
        const Text& text = history[(i * 4) % std::size(history)];
        // The first four are forced to the incident kinds, whatever template the remainder picked;
        // description and report below follow kind for the same reason.
        const std::string kind = i < 2 ? "stuck" : i < 4 ? "stopped" : text.kind;
        // Starts run from 22 to 4 hours ago, and completion follows 105 minutes later, so these
        // tickets were closed between 20 h 15 min and 2 h 15 min ago.
        Sample sample = sample_of(now - 22 * kHour + i * 2 * kHour, kind, "completed",
                                  kind == "stuck"     ? history[0].description
                                  : kind == "stopped" ? history[1].description
                                                      : text.description);
        sample.creator = creators[(i + 2) % std::size(creators)];
        sample.mechanic = i % 2 == 0 ? m1 : m2;
        sample.report = std::string(kind == "stuck"     ? history[0].report
                                    : kind == "stopped" ? history[1].report
                                                        : text.report) +
                        "\n\nПроверена работа лифта на всех этажах, замечаний нет.";
        // The first four ask for two photos, which makes the seeder store its second file; tickets
        // 6 and 9 reuse the first.
        sample.photos = i < 4 ? 2 : (i % 3 == 0 ? 1 : 0);
        sample.russian = i % 2 == 0;
        if (i == 3) sample.source = "call_transcription";  // its recording is attached by the recordings seed
        sample.place = static_cast<std::size_t>(i * 5 + 1);
        samples.push_back(std::move(sample));
    }
    // On hold: waiting with the reasons, one turned into a repair.
    {
        Sample parts =
            sample_of(now - 3 * kDay, "emergency", "waiting", "Не закрываются двери кабины на 3 этаже.");
        parts.creator = dispatcher;
        parts.mechanic = m1;
        // The hold line stands as the last paragraph, after the mechanic's finding; the third
        // sample below has a hold reason and no finding.
        parts.report = std::string("Осмотрен привод дверей, требуется замена ремня.\n\n") + kHold;
        parts.place = 2;
        Sample repair =
            sample_of(now - 2 * kDay - 5 * kHour, "repair", "waiting", "Посторонний шум в лебедке.");
        repair.creator = uk;
        repair.mechanic = m2;
        repair.report = std::string("Нужен ремонт: износ подшипника лебедки\nЛифт остановлен\n\n") + kHold;
        repair.russian = true;
        repair.place = 7;
        Sample access =
            sample_of(now - 1 * kDay - 3 * kHour, "intercom", "waiting", "Не работает связь из кабины.");
        access.creator = dispatcher;
        access.mechanic = m1;
        access.report = "Работы приостановлены — Нет доступа к оборудованию, Ожидание решения УК";
        access.place = 11;
        samples.insert(samples.end(), {parts, repair, access});
    }
    // In work today: each field stage for both mechanics.
    const char* stages[] = {"accepted", "enRoute", "onSite"};
    // i / 2 picks the stage and the parity of i the mechanic, so 2 and 3 are both en route, one
    // for each mechanic.
    for (int i = 0; i < 6; ++i) {
        const bool first = i % 2 == 0;
        // The tests for 5 and 2 must come before the parity test, which would otherwise make them
        // "intercom" and "emergency".
        const char* kind = i == 5 ? "stuck" : i == 2 ? "stopped" : i % 2 ? "intercom" : "emergency";
        // Starts run from 5 hours to 90 minutes ago. Arrival comes 50 minutes after creation, so
        // even the latest ticket on site has its arrival in the past.
        Sample sample = sample_of(now - 5 * kHour + i * 42 * kMinute, kind, "in_progress",
                                  i == 5 ? "Застревание, в кабине ребенок."
                                  : i == 2 ? "Лифт остановился между этажами, пассажиров нет."
                                           : "Кабина останавливается не на уровне этажа.");
        sample.creator = i == 3 ? m1 : dispatcher;
        sample.mechanic = first ? m1 : m2;
        sample.stage = stages[i / 2];
        if (i == 4) sample.report = "Осмотрены датчики точной остановки, загрязнены шунты.";
        sample.russian = i % 2 == 1;
        sample.place = static_cast<std::size_t>(i * 2 + 3);
        samples.push_back(std::move(sample));
    }
    // New, assigned and not yet accepted; one of them for the second mechanic only.
    {
        // The four arrays are read with the same index, so an entry added to one needs its
        // counterpart in the others.
        const char* kinds[] = {"emergency", "intercom", "stopped", "emergency"};
        const char* texts[] = {"Гудит двигатель при остановке.", "Кнопка связи с диспетчером западает.",
                               "Лифт не работает с утра.", "Не работает подсветка кнопок вызова."};
        const std::optional<Person> mechanics[] = {m1, m2, m2, m1};
        const std::optional<Person> authors[] = {dispatcher, uk, dispatcher, m1};
        for (int i = 0; i < 4; ++i) {
            Sample sample = sample_of(now - (9 - i * 2) * kHour, kinds[i], "new", texts[i]);
            sample.creator = authors[i];
            sample.mechanic = mechanics[i];
            sample.place = static_cast<std::size_t>(i * 4 + 6);
            samples.push_back(std::move(sample));
        }
    }
    // New and unassigned; one stuck today.
    {
        const char* kinds[] = {"emergency", "intercom", "stopped", "stuck"};
        const char* texts[] = {"Двери кабины закрываются с ударом.", "Не работает кнопка связи в кабине.",
                               "Лифт стоит на 7 этаже, на вызов не приходит.",
                               "Застревание на 4 этаже, в кабине один человек."};
        const std::optional<Person> authors[] = {uk, dispatcher, director, dispatcher};
        for (int i = 0; i < 4; ++i) {
            // The first three start 30, 24 and 18 hours ago. With no mechanic set, write records
            // nothing for these beyond their creation.
            Sample sample = sample_of(i == 3 ? now - 18 * kMinute : now - (30 - i * 6) * kHour, kinds[i],
                                      "new", texts[i]);
            sample.creator = authors[i];
            sample.russian = i % 2 == 0;
            if (i == 2) sample.source = "call_transcription";
            sample.place = static_cast<std::size_t>(i * 6 + 4);
            samples.push_back(std::move(sample));
        }
    }
    // For review: a resident's bot message without a building, a QR report and a call transcription.
    {
        // With no place set, write leaves the building and lift fields empty. None of the three
        // proposals has a creator, so their "created" event has no author.
        Sample bot = sample_of(now - 50 * kMinute, "emergency", "proposed",
                               "Лифт в нашем доме очень шумит, адрес: ул. Северная, 12.");
        bot.source = "resident_bot";
        Sample qr = sample_of(now - 2 * kHour, "qr_code", "proposed", "Не работает кнопка 9 этажа.");
        qr.source = "qr_code";
        qr.place = 5;
        Sample call = sample_of(now - 3 * kHour, "stopped", "proposed",
                                "Звонок жителя: лифт не работает второй день, подъезд 2.");
        call.source = "call_transcription";
        call.place = 9;
        samples.insert(samples.end(), {bot, qr, call});
    }

    // The groups above overlap in time; sorting makes the short ids rise with the creation date,
    // and samples of the same moment keep the order they were added in.
    std::stable_sort(samples.begin(), samples.end(),
                     [](const Sample& a, const Sample& b) { return a.created < b.created; });
    for (const auto& sample : samples) seeder.write(sample, places, dispatcher);
}

// The admin stands in as creator, mechanic and dispatcher, so without that person nothing is
// written. The two samples are written oldest first, which spares a sort.
void seed_second_company(store::Database& db, files::FileStore& files) {
    Seeder seeder(db, files, "podem");
    const auto admin = seeder.person("admin@podem.velmo.test");
    const auto places = seeder.places();
    if (!admin || places.empty()) return;
    const std::int64_t now = now_millis();
    Sample done = sample_of(now - 4 * kDay, "emergency", "completed", "Скрежет при открывании дверей.");
    done.creator = admin;
    done.mechanic = admin;
    done.report = "Очищены пороги, отрегулирован привод дверей.";
    done.place = 0;
    // Nothing active: the small company shows the empty list, one ticket in the history and one to review.
    Sample fresh = sample_of(now - 2 * kHour, "intercom", "proposed", "Нет связи с диспетчером.");
    fresh.source = "qr_code";
    fresh.place = 0;
    seeder.write(done, places, admin);
    seeder.write(fresh, places, admin);
}

}  // namespace

// A ticket of any company stops the seeding, so a second run adds nothing once tickets exist. The
// tickets of both companies are committed together.
void seed_demo(store::Database& db, files::FileStore& files) {
    // Folders seeded before the steps were recorded may hold tickets already.
    if (db.query_one("SELECT 1 FROM tickets LIMIT 1")) return;
    auto tx = db.transaction();
    seed_demo_company(db, files);
    seed_second_company(db, files);
    tx.commit();
}

}  // namespace velmo::tickets
