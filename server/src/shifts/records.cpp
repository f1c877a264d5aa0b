/*
 * Stores and reads shifts, and works out the colour and the name and role that go with them. Times
 * are unix millis in memory and ISO text in the database, converted on the way in and out. Reads
 * join the colour table, while writes leave the colour alone: it changes through set_color only.
 * The functions open no transaction, so a caller that needs several steps to hold together opens
 * its own.
 */
#include "shifts/records.h"

#include <array>

#include "accounts/directory.h"
#include "common/clock.h"

namespace velmo::shifts {

namespace {

// The employee's colour comes with every read, so a recolouring shows on all their shifts at once.
constexpr const char* kSelect =
    "SELECT s.id, s.user_id, s.employee_name, s.role, s.type, s.start_time, s.end_time, c.color_index "
    "FROM shifts s LEFT JOIN shift_colors c ON c.company_id = s.company_id AND c.user_id = s.user_id ";

// Reads columns by position, so the order must match kSelect. A time that doesn't parse becomes 0,
// the epoch, rather than an error.
Shift shift_of(const store::Row& row) {
    Shift shift;
    shift.id = row.text(0);
    shift.user_id = row.integer(1);
    shift.employee_name = row.text(2);
    shift.role = row.text(3);
    shift.type = row.text(4);
    shift.start = parse_iso_instant(row.text(5)).value_or(0);
    shift.end = parse_iso_instant(row.text(6)).value_or(0);
    // The left join gives null when nobody has chosen a colour for this employee.
    shift.color_index = row.is_null(7) ? default_color(shift.user_id) : static_cast<int>(row.integer(7));
    return shift;
}

}  // namespace

bool is_shift_type(const std::string& type) {
    // The comparison is case-sensitive, so "duty" and "Duty" are two separate types and each is
    // stored as sent.
    static const std::array<const char*, 7> kTypes{"work", "duty",   "Duty", "vacation",
                                                   "sick", "dayoff", "other"};
    for (const char* known : kTypes) {
        if (type == known) return true;
    }
    return false;
}

int default_color(std::int64_t user_id) {
    // A 31-based hash over the decimal digits; unsigned arithmetic makes overflow wrap. For id 12:
    // '1' gives 49, then 31 * 49 + 50 = 1569, and 1569 % 12 = 9. Changing this breaks the match
    // with the client.
    std::uint32_t h = 0;
    for (const char c : std::to_string(user_id)) h = 31 * h + static_cast<unsigned char>(c);
    return static_cast<int>(h % 12);
}

int color_of(store::Database& db, const std::string& company_id, std::int64_t user_id) {
    const auto row = db.query_one("SELECT color_index FROM shift_colors WHERE company_id = ? AND user_id = ?",
                                  {company_id, user_id});
    return row ? static_cast<int>(row->integer(0)) : default_color(user_id);
}

void set_color(store::Database& db, const std::string& company_id, std::int64_t user_id, int color_index) {
    // The upsert keeps one row per employee. The range isn't checked here; the table's CHECK
    // refuses an index outside 0 to 11.
    db.execute(
        "INSERT INTO shift_colors (company_id, user_id, color_index, updated_at) VALUES (?, ?, ?, ?) "
        "ON CONFLICT (company_id, user_id) DO UPDATE SET color_index = excluded.color_index, "
        "updated_at = excluded.updated_at",
        {company_id, user_id, std::int64_t{color_index}, now_iso()});
}

std::optional<Person> person_of(store::Database& db, const std::string& company_id, std::int64_t user_id) {
    accounts::Directory directory(db);
    if (!directory.is_member(company_id, user_id)) return std::nullopt;
    const auto user = directory.user_by_id(user_id);
    if (!user) return std::nullopt;
    std::string role;
    // The comma goes in only before the second and later slugs, so two roles read as "a,b".
    for (const auto& slug : directory.role_slugs(company_id, user_id))
        role += (role.empty() ? "" : ",") + slug;
    return Person{user->name, role.empty() ? "mechanic" : role};
}

std::optional<Shift> find(store::Database& db, const std::string& company_id, const std::string& id) {
    const auto row =
        db.query_one(std::string(kSelect) + "WHERE s.company_id = ? AND s.id = ?", {company_id, id});
    if (!row) return std::nullopt;
    return shift_of(*row);
}

std::vector<Shift> overlapping(store::Database& db, const std::string& company_id, std::int64_t start,
                               std::int64_t end, std::optional<std::int64_t> user_id) {
    // Stored instants have one fixed width, so they compare as text; no shift is longer than
    // kMaxShiftMillis, which bounds the index range on the start.
    std::string sql = std::string(kSelect) +
                      "WHERE s.company_id = ? AND s.start_time >= ? AND s.start_time < ? AND s.end_time > ?";
    // A shift that began before the window can still reach into it, but by 48 hours at most, so
    // the scan starts that much earlier. For a window from 10 March 00:00 it starts at 8 March
    // 00:00, and the end_time condition drops shifts that ended by 10 March 00:00.
    std::vector<store::Value> params{company_id, iso_instant(start - kMaxShiftMillis), iso_instant(end),
                                     iso_instant(start)};
    if (user_id) {
        sql += " AND s.user_id = ?";
        params.emplace_back(*user_id);
    }
    // The id breaks ties, so shifts with the same start come back in a stable order.
    sql += " ORDER BY s.start_time, s.id";
    std::vector<Shift> out;
    for (const auto& row : db.query(sql, params)) out.push_back(shift_of(row));
    return out;
}

// shift.color_index is not written; it belongs to the employee, not to the shift.
void insert(store::Database& db, const std::string& company_id, const Shift& shift, std::int64_t created_by) {
    const auto now = now_iso();
    db.execute(
        "INSERT INTO shifts (id, company_id, user_id, employee_name, role, type, start_time, end_time, "
        "created_by, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {shift.id, company_id, shift.user_id, shift.employee_name, shift.role, shift.type,
         iso_instant(shift.start), iso_instant(shift.end), created_by, now, now});
}

// Leaves created_by and created_at as they were. An id from another company matches no row, and
// that is not reported, so callers look the shift up first.
void update(store::Database& db, const std::string& company_id, const Shift& shift) {
    db.execute(
        "UPDATE shifts SET user_id = ?, employee_name = ?, role = ?, type = ?, start_time = ?, end_time = ?, "
        "updated_at = ? WHERE company_id = ? AND id = ?",
        {shift.user_id, shift.employee_name, shift.role, shift.type, iso_instant(shift.start),
         iso_instant(shift.end), now_iso(), company_id, shift.id});
}

nlohmann::json view(const Shift& shift) {
    return {{"id", shift.id},
            {"userId", shift.user_id},
            {"employeeName", shift.employee_name},
            {"role", shift.role},
            {"type", shift.type},
            {"startTime", iso_instant(shift.start)},
            {"endTime", iso_instant(shift.end)},
            {"colorIndex", shift.color_index}};
}

}  // namespace velmo::shifts
