/*
 * Stores and reads the numbered update streams of people and chat boxes. Appending reads the
 * stream's last pts, raises it by each update's pts_count and writes the rows in one transaction,
 * returning them as stored so the caller has their numbers. Readers pass the pts they hold and get
 * the rows above it in order. A box has to be created before members or updates are added to it,
 * because its latest pts lives in its own row.
 */
#include "updates/update_log.h"

#include "common/clock.h"
#include "store/database.h"

namespace velmo::updates {

namespace {

store::Value optional_value(const std::optional<std::string>& text) {
    return text ? store::Value(*text) : store::Value(nullptr);
}

// A null payload becomes SQL NULL and not the text "null", so to_json later leaves the field out.
std::optional<std::string> payload_text(const nlohmann::json& payload) {
    if (payload.is_null()) return std::nullopt;
    return payload.dump();
}

// Columns: pts, pts_count, kind, chat_id, message_id, payload.
Update update_of(const store::Row& row) {
    // Reads by position, so the SELECT lists in since and box_since must keep the column order
    // given above.
    Update u;
    u.pts = row.integer(0);
    u.pts_count = row.integer(1);
    u.kind = row.text(2);
    u.chat_id = row.optional_text(3);
    u.message_id = row.optional_text(4);
    u.payload = row.optional_text(5);
    return u;
}

}  // namespace

nlohmann::json Update::to_json() const {
    // Absent ids are left out of the object instead of being sent as null.
    nlohmann::json out{{"pts", pts}, {"ptsCount", pts_count}, {"kind", kind}};
    if (chat_id) out["chatId"] = *chat_id;
    if (message_id) out["messageId"] = *message_id;
    if (payload) {
        // A stored payload that doesn't parse is dropped without an exception, so one damaged row
        // can't fail the whole answer.
        auto parsed = nlohmann::json::parse(*payload, nullptr, false);
        if (!parsed.is_discarded()) out["payload"] = std::move(parsed);
    }
    return out;
}

std::int64_t UpdateLog::current(const std::string& company_id, std::int64_t user_id) {
    // MAX over no rows is NULL, which COALESCE turns into 0, so an empty stream stands at 0 and
    // its first update lands at its own pts_count.
    const auto row =
        db_.query_one("SELECT COALESCE(MAX(pts), 0) FROM user_updates WHERE company_id = ? AND user_id = ?",
                      {company_id, user_id});
    return row ? row->integer(0) : 0;
}

std::vector<Update> UpdateLog::append(const std::string& company_id, std::int64_t user_id,
                                      const std::vector<NewUpdate>& updates) {
    std::vector<Update> out;
    auto tx = db_.transaction();
    // Read inside the transaction, so the numbering and the inserts that rely on it belong
    // together.
    std::int64_t pts = current(company_id, user_id);
    const std::string now = now_iso();
    for (const auto& next : updates) {
        // An update is stored under the pts it ends at: from 7, updates with counts 1 and 2 get 8
        // and 10. A count of 0 would repeat the previous number, which the primary key rejects if
        // that row exists.
        pts += next.pts_count;
        const auto payload = payload_text(next.payload);
        db_.execute(
            "INSERT INTO user_updates (company_id, user_id, pts, pts_count, kind, chat_id, message_id, "
            "payload, "
            "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {company_id, user_id, pts, next.pts_count, next.kind, optional_value(next.chat_id),
             optional_value(next.message_id), optional_value(payload), now});
        out.push_back(Update{pts, next.pts_count, next.kind, next.chat_id, next.message_id, payload});
    }
    tx.commit();
    return out;
}

std::vector<Update> UpdateLog::since(const std::string& company_id, std::int64_t user_id, std::int64_t pts,
                                     std::int64_t limit) {
    std::vector<Update> out;
    // Strictly above pts, so the client's last known update isn't sent twice. The ascending order
    // makes the final element the point to continue from when the limit cuts the list.
    for (const auto& row :
         db_.query("SELECT pts, pts_count, kind, chat_id, message_id, payload FROM user_updates "
                   "WHERE company_id = ? AND user_id = ? AND pts > ? ORDER BY pts LIMIT ?",
                   {company_id, user_id, pts, limit})) {
        out.push_back(update_of(row));
    }
    return out;
}

std::map<std::string, std::int64_t> UpdateLog::boxes(const std::string& company_id, std::int64_t user_id) {
    std::map<std::string, std::int64_t> out;
    // The join starts from membership, so a box appears with its current pts only for people
    // listed in it.
    for (const auto& row : db_.query("SELECT b.chat_id, b.pts FROM chat_boxes b JOIN chat_box_members m "
                                     "ON m.company_id = b.company_id AND m.chat_id = b.chat_id WHERE "
                                     "b.company_id = ? AND m.user_id = ?",
                                     {company_id, user_id})) {
        out.emplace(row.text(0), row.integer(1));
    }
    return out;
}

// Returns nullopt for an unknown box, which callers can tell apart from an existing box still at
// 0.
std::optional<std::int64_t> UpdateLog::box_current(const std::string& company_id,
                                                   const std::string& chat_id) {
    const auto row = db_.query_one("SELECT pts FROM chat_boxes WHERE company_id = ? AND chat_id = ?",
                                   {company_id, chat_id});
    if (!row) return std::nullopt;
    return row->integer(0);
}

bool UpdateLog::is_box_member(const std::string& company_id, const std::string& chat_id,
                              std::int64_t user_id) {
    return db_
        .query_one("SELECT 1 FROM chat_box_members WHERE company_id = ? AND chat_id = ? AND user_id = ?",
                   {company_id, chat_id, user_id})
        .has_value();
}

// Creates the box at pts 0 if needed and tells whether this call inserted it. An existing box
// keeps its pts, so repeating the call is harmless.
bool UpdateLog::ensure_box(const std::string& company_id, const std::string& chat_id) {
    return db_.execute("INSERT OR IGNORE INTO chat_boxes (company_id, chat_id, pts) VALUES (?, ?, 0)",
                       {company_id, chat_id}) > 0;
}

void UpdateLog::add_box_member(const std::string& company_id, const std::string& chat_id,
                               std::int64_t user_id) {
    // Adding a member twice changes nothing. OR IGNORE doesn't cover foreign keys, so where these
    // are enforced the box and the user must already exist.
    db_.execute("INSERT OR IGNORE INTO chat_box_members (company_id, chat_id, user_id) VALUES (?, ?, ?)",
                {company_id, chat_id, user_id});
}

std::vector<std::int64_t> UpdateLog::box_members(const std::string& company_id, const std::string& chat_id) {
    std::vector<std::int64_t> out;
    for (const auto& row : db_.query(
             "SELECT user_id FROM chat_box_members WHERE company_id = ? AND chat_id = ? ORDER BY user_id",
             {company_id, chat_id})) {
        out.push_back(row.integer(0));
    }
    return out;
}

std::vector<Update> UpdateLog::append_to_box(const std::string& company_id, const std::string& chat_id,
                                             const std::vector<NewUpdate>& updates) {
    std::vector<Update> out;
    auto tx = db_.transaction();
    // Without a box row the count starts at 0 and the UPDATE below matches nothing, so the next
    // append would begin at 0 again and collide with the rows just written. Call ensure_box first.
    std::int64_t pts = box_current(company_id, chat_id).value_or(0);
    const std::string now = now_iso();
    for (const auto& next : updates) {
        pts += next.pts_count;
        const auto payload = payload_text(next.payload);
        db_.execute(
            "INSERT INTO chat_box_updates (company_id, chat_id, pts, pts_count, kind, message_id, payload, "
            "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {company_id, chat_id, pts, next.pts_count, next.kind, optional_value(next.message_id),
             optional_value(payload), now});
        out.push_back(Update{pts, next.pts_count, next.kind, chat_id, next.message_id, payload});
    }
    // Written in the same transaction as the rows, so the box's pts matches its last update. With
    // no updates the old value is simply written back.
    db_.execute("UPDATE chat_boxes SET pts = ? WHERE company_id = ? AND chat_id = ?",
                {pts, company_id, chat_id});
    tx.commit();
    return out;
}

std::vector<Update> UpdateLog::box_since(const std::string& company_id, const std::string& chat_id,
                                         std::int64_t pts, std::int64_t limit) {
    std::vector<Update> out;
    // Works like since but on the box's own numbering, which is unrelated to the pts of its
    // members' personal streams.
    for (const auto& row :
         db_.query("SELECT pts, pts_count, kind, chat_id, message_id, payload FROM chat_box_updates "
                   "WHERE company_id = ? AND chat_id = ? AND pts > ? ORDER BY pts LIMIT ?",
                   {company_id, chat_id, pts, limit})) {
        out.push_back(update_of(row));
    }
    return out;
}

}  // namespace velmo::updates
