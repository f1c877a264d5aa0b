/*
 * Fills the demo company with sample notifications so that its panel is not empty. It collects up
 * to four recent tickets, builds a set of notices for each active member according to role, and
 * inserts them with creation times counted back from the present. It does nothing if the company
 * is absent or already has a notification, so it can be run repeatedly. The order of the notices
 * matters: the position in the list decides which ones are stored as unread.
 */
#include "notifications/seed.h"

#include <array>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/company_time.h"
#include "common/crypto.h"

namespace velmo::notifications {

namespace {

constexpr std::int64_t kMinute = std::int64_t{60} * 1000;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr std::int64_t kDay = 24 * kHour;

// One notice before it is tied to a person; age is how many milliseconds before now it was
// created.
struct Seeded {
    std::string kind;
    std::string title;
    std::string body;
    std::int64_t age;
};

struct TicketRef {
    std::string number;
    std::string object;
    std::string description;
};

// Shifting by 11 maps 1 to index 0 and also lets month 0 stand for December, so a caller may pass
// month - 1 in January: (0 + 11) % 12 is 11.
const char* month_name(int month) {
    static const std::array<const char*, 12> names{"январь",   "февраль", "март",   "апрель",
                                                   "май",      "июнь",    "июль",   "август",
                                                   "сентябрь", "октябрь", "ноябрь", "декабрь"};
    return names[static_cast<std::size_t>((month + 11) % 12)];
}

std::string short_text(const std::string& text) {
    // About one line of the panel; cut on a character boundary.
    std::size_t points = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // UTF-8 continuation bytes have the form 10xxxxxx, so only bytes that start a character
        // are counted. The cut falls at the start of the 91st character: a text of exactly 90
        // comes back whole, a longer one keeps 90 and gains an ellipsis.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && points++ == 90)
            return text.substr(0, i) + "…";
    }
    return text;
}

// Builds seven notices, newest first: three that depend on the role, then four common to
// everybody. Each role branch must keep adding three, because seed_demo leaves the first three
// unread.
std::vector<Seeded> notices_for(const std::string& role, const std::vector<TicketRef>& tickets, int month) {
    // Wraps round when there are fewer than four tickets: with two, a and c are the first, b and d
    // the second. With none, made-up tickets numbered 40 to 43 take their place.
    const auto ticket = [&](std::size_t i) {
        return tickets.empty()
                   ? TicketRef{std::to_string(40 + i), "ЖК «Северный»", "Лифт остановился между этажами"}
                   : tickets[i % tickets.size()];
    };
    const TicketRef a = ticket(0), b = ticket(1), c = ticket(2), d = ticket(3);
    const std::string this_month = month_name(month);
    const std::string last_month = month_name(month - 1);
    const bool field = role == "mechanic";
    std::vector<Seeded> out;
    if (field) {
        out.push_back({"ticket_status", "Вам назначена заявка №" + a.number,
                       a.object + ": " + short_text(a.description), kMinute});
        out.push_back({"plan", "Новый визит ТО в плане",
                       "Визит добавлен в план на " + this_month + ". Проверьте дату и адрес.", 17 * kMinute});
        out.push_back({"ticket_status", "Заявка №" + b.number + ": в работе", b.object, 3 * kHour});
    } else {
        out.push_back({"ticket_new", "Новая заявка №" + a.number, a.object + ": " + short_text(a.description),
                       kMinute});
        out.push_back({"alert", "Заявка №" + b.number + " близка к сроку SLA",
                       "До срока осталось 45 мин. Назначьте исполнителя.", 12 * kMinute});
        out.push_back(
            {"ticket_status", "Заявка №" + c.number + ": выполнена", c.object, 2 * kHour + 20 * kMinute});
    }
    out.push_back({"plan", "План ТО на " + this_month + " сформирован", "Работы распределены по механикам.",
                   kDay + 3 * kHour});
    out.push_back({"alert", "Рост обращений по объекту",
                   d.object + ": 4 заявки за неделю против одной неделей ранее.", 3 * kDay});
    out.push_back(
        {"ticket_status", "Заявка №" + d.number + ": ожидание", d.object + " — ждем запчасти.", 9 * kDay});
    out.push_back({"plan", "Осмотры за " + last_month + " закрыты",
                   "Все периодические осмотры отмечены выполненными.", 23 * kDay});
    return out;
}

}  // namespace

void seed_demo(store::Database& db) {
    // Folders seeded before the steps were recorded may already hold them.
    if (db.query_one("SELECT 1 FROM notifications WHERE company_id = 'demo' LIMIT 1")) return;
    // Without a demo company there is nobody to seed, so this is a normal exit and not an error.
    if (!db.query_one("SELECT 1 FROM companies WHERE id = 'demo'")) return;

    std::vector<TicketRef> tickets;
    for (const auto& row :
         db.query("SELECT short_id, object_name, description FROM tickets WHERE company_id = 'demo' AND "
                  "status <> 'proposed' "
                  "AND deleted_at IS NULL AND rejected_at IS NULL AND object_name IS NOT NULL "
                  "ORDER BY created_at DESC LIMIT 4")) {
        tickets.push_back({row.text(0), row.text(1), row.text(2)});
    }
    const std::string today_text = today(company_zone(db, "demo"));
    // Takes the month from a year-month-day text: "2024-07-15" gives "07", which becomes 7. The
    // date is in the company's time zone, so around midnight at a month's end the notices follow
    // its calendar.
    const int month = std::stoi(today_text.substr(5, 2));
    // Read once, so the same notice has the same creation time for each member.
    const std::int64_t now = now_millis();

    // The inserts are committed together. The check at the top stops at the first demo
    // notification it finds, so a half-written set would not be completed by a later run.
    auto tx = db.transaction();
    // Someone with several roles is given the alphabetically first slug, and the mechanic's
    // notices go out only when that slug is "mechanic".
    for (const auto& person : db.query("SELECT m.user_id, (SELECT min(role_slug) FROM membership_roles r "
                                       "WHERE r.company_id = m.company_id "
                                       "AND r.user_id = m.user_id) FROM memberships m WHERE m.company_id = "
                                       "'demo' AND m.status = 'active'")) {
        const auto notices = notices_for(person.text(1), tickets, month);
        for (std::size_t i = 0; i < notices.size(); ++i) {
            const auto& n = notices[i];
            const std::string created = iso_instant(now - n.age);
            db.execute(
                "INSERT INTO notifications (id, company_id, user_id, kind, title, body, created_at, read_at) "
                "VALUES (?, 'demo', ?, ?, ?, ?, ?, ?)",
                {new_uuid(), person.integer(0), n.kind, n.title, n.body, created,
                 i < 3 ? store::Value(nullptr) : store::Value(created)});
        }
    }
    tx.commit();
}

}  // namespace velmo::notifications
