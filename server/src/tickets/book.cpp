/*
 * Stores one company's tickets in SQLite together with their timeline and a numbered change log,
 * and renders them as JSON. save() is the write path: it takes the next sequence number, logs how
 * the ticket stood before, upserts the row and adds the events. Reads go through select(), which
 * limits them to the company and decodes columns by position. append_records() joins tickets with
 * their events into text, and records() parses that same text back into a tree. Methods that write
 * run several statements without opening a transaction, so a caller that needs them to land
 * together opens one, as archive_due does.
 */
#include "tickets/book.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <nlohmann/json.hpp>

#include "common/clock.h"
#include "common/crypto.h"
#include "http/json_text.h"

namespace velmo::tickets {

namespace {

using nlohmann::json;

// The columns in the order of read_ticket and the insert below.
constexpr const char* kColumns =
    "id, company_id, short_id, object_id, object_name, lift_id, lift_name, lift_number, entrance, description, "
    "ticket_type, status, field_stage, event_time, resolution_time, evacuated_at, created_at, updated_at, "
    "accepted_at, en_route_at, arrived_at, en_route_eta_at, creator_id, creator_name, source, "
    "source_recording_id, assigned_mechanic_id, assigned_mechanic_name, completion_report, "
    "completion_report_media, photos, chat_id, change_seq, deleted_at, rejected_at, deleted_by, rejected_by";
// Sets the number of placeholders in the insert, so it must equal both the names in kColumns and
// the values listed in save().
constexpr int kColumnCount = 37;

// The null check comes first so that a missing number stays distinct from a stored 0.
std::optional<std::int64_t> optional_integer(const store::Row& row, std::size_t column) {
    if (row.is_null(column)) return std::nullopt;
    return row.integer(column);
}

// Reads a JSON array of strings leniently: parsing is told not to throw, so malformed text or a
// non-array gives an empty list, and entries that are not strings are skipped. The text ["a", 5]
// yields just "a".
std::vector<std::string> key_list(const std::string& text) {
    const auto parsed = json::parse(text, nullptr, false);
    std::vector<std::string> keys;
    if (!parsed.is_array()) return keys;
    for (const auto& item : parsed) {
        if (item.is_string()) keys.push_back(item.get<std::string>());
    }
    return keys;
}

// Decodes by position: each c++ moves one column on, so a new column has to be added at the same
// place in kColumns, here and in the values of save(). A slip shifts every field after it.
Ticket read_ticket(const store::Row& row) {
    Ticket t;
    std::size_t c = 0;
    t.id = row.text(c++);
    t.company_id = row.text(c++);
    t.short_id = row.text(c++);
    t.object_id = row.optional_text(c++);
    t.object_name = row.optional_text(c++);
    t.lift_id = row.optional_text(c++);
    t.lift_name = row.optional_text(c++);
    t.lift_number = row.optional_text(c++);
    t.entrance = row.optional_text(c++);
    t.description = row.text(c++);
    t.ticket_type = row.text(c++);
    t.status = row.text(c++);
    t.field_stage = row.optional_text(c++);
    t.event_time = row.optional_text(c++);
    t.resolution_time = row.optional_text(c++);
    t.evacuated_at = row.optional_text(c++);
    t.created_at = row.text(c++);
    t.updated_at = row.text(c++);
    t.accepted_at = row.optional_text(c++);
    t.en_route_at = row.optional_text(c++);
    t.arrived_at = row.optional_text(c++);
    t.en_route_eta_at = row.optional_text(c++);
    t.creator_id = optional_integer(row, c++);
    t.creator_name = row.optional_text(c++);
    t.source = row.text(c++);
    t.source_recording_id = row.optional_text(c++);
    t.assignee_id = optional_integer(row, c++);
    t.assignee_name = row.optional_text(c++);
    t.completion_report = row.optional_text(c++);
    t.report_media = key_list(row.text(c++));
    t.photos = key_list(row.text(c++));
    t.chat_id = row.optional_text(c++);
    t.change_seq = row.integer(c++);
    // Only whether the time is set survives in the Ticket; the moment itself is not loaded.
    t.deleted = !row.is_null(c++);
    t.rejected = !row.is_null(c++);
    t.removed_by = optional_integer(row, c++);
    // The deleter takes precedence, and rejected_by is read only when deleted_by is null. Because
    // c is not always moved past it, rejected_by has to stay the last column.
    if (!t.removed_by) t.removed_by = optional_integer(row, c++);
    return t;
}

// No value becomes SQL NULL, while an empty string stays an empty string, so the two are still
// told apart when read back.
store::Value value(const std::optional<std::string>& text) {
    return text ? store::Value(*text) : store::Value(nullptr);
}
store::Value value(const std::optional<std::int64_t>& number) {
    return number ? store::Value(*number) : store::Value(nullptr);
}

// The record is written as text: a sync page holds a thousand of them, and a tree of maps per ticket
// cost more than the database reads. Keys go in the order a JSON object dump gives them (sorted), so
// the text is the same whichever way an answer is made.
class RecordText {
  public:
    // Keeps a reference and appends to it, so the string must outlive the writer and whatever it
    // already holds is kept.
    explicit RecordText(std::string& out) : out_(out) {}

    void open() {
        out_.push_back('{');
        first_ = true;
    }
    void close() { out_.push_back('}'); }
    void text(const char* key, std::string_view value) {
        name(key);
        http::append_json_string(out_, value);
    }
    // The key is written in either case, with null for no value; present() leaves the key out
    // instead. Which of the two a field uses is part of the answer's shape.
    void nullable(const char* key, const std::optional<std::string>& value) {
        name(key);
        if (value) {
            http::append_json_string(out_, *value);
        } else {
            out_ += "null";
        }
    }
    // Only when there is something to say.
    void present(const char* key, const std::optional<std::string>& value) {
        if (value) text(key, *value);
    }
    // Ids go out as JSON strings, so 42 becomes "42", and a missing one becomes null without
    // quotes.
    void id(const char* key, const std::optional<std::int64_t>& value) {
        name(key);
        if (value) {
            out_.push_back('"');
            out_ += std::to_string(*value);
            out_.push_back('"');
        } else {
            out_ += "null";
        }
    }
    void texts(const char* key, const std::vector<std::string>& values) {
        name(key);
        out_.push_back('[');
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i > 0) out_.push_back(',');
            http::append_json_string(out_, values[i]);
        }
        out_.push_back(']');
    }
    // The text is inserted without escaping or checking, so it must already be a complete JSON
    // value.
    void raw(const char* key, std::string_view json_text) {
        name(key);
        out_ += json_text;
    }

  private:
    // Puts the comma before every key but the first, so skipped fields leave no stray commas. Keys
    // are not escaped and have to be plain literals.
    void name(const char* key) {
        if (!first_) out_.push_back(',');
        first_ = false;
        out_.push_back('"');
        out_ += key;
        out_ += "\":";
    }

    std::string& out_;
    bool first_ = true;
};

// One timeline event from columns c… (id, type, title, at, actor_id, actor_name).
void append_event(std::string& out, const store::Row& row, std::size_t c) {
    RecordText e(out);
    e.open();
    // Keys are in sorted order while the columns are not, hence the jumping offsets: c + 5 is the
    // actor's name and c + 4 the actor's id.
    e.nullable("actor", row.optional_text(c + 5));
    e.id("actorId", row.is_null(c + 4) ? std::nullopt : std::optional(row.integer(c + 4)));
    e.text("id", row.text(c));
    e.text("timestamp", row.text(c + 3));
    e.text("title", row.text(c + 2));
    e.text("type", row.text(c + 1));
    e.close();
}

// Nothing here sorts the keys, so a new field must be put at its alphabetical place by hand to
// keep the order RecordText promises.
void append_ticket(std::string& out, const Ticket& t, std::string_view timeline) {
    RecordText r(out);
    r.open();
    r.present("acceptedAt", t.accepted_at);
    r.present("arrivedAt", t.arrived_at);
    r.id("assignedMechanicId", t.assignee_id);
    r.nullable("assignedMechanicName", t.assignee_name);
    r.present("chatId", t.chat_id);
    // An empty report is left out just like a missing one, which present() alone would not do.
    if (t.completion_report && !t.completion_report->empty()) r.text("completionReport", *t.completion_report);
    r.texts("completionReportMediaUrls", t.report_media);
    r.text("createdAt", t.created_at);
    r.id("creatorId", t.creator_id);
    r.nullable("creatorName", t.creator_name);
    r.text("description", t.description);
    r.present("enRouteAt", t.en_route_at);
    r.present("enRouteEtaAt", t.en_route_eta_at);
    r.nullable("entrance", t.entrance);
    r.present("evacuatedAt", t.evacuated_at);
    r.nullable("eventTime", t.event_time);
    r.present("fieldStage", t.field_stage);
    r.text("id", t.id);
    r.nullable("liftId", t.lift_id);
    r.nullable("liftName", t.lift_name);
    r.nullable("liftNumber", t.lift_number);
    r.nullable("objectId", t.object_id);
    r.nullable("objectName", t.object_name);
    r.texts("photos", t.photos);
    r.nullable("resolutionTime", t.resolution_time);
    r.text("shortId", t.short_id);
    r.text("source", t.source);
    r.present("sourceRecordingId", t.source_recording_id);
    r.text("status", t.status);
    r.text("ticketType", t.ticket_type);
    // A ticket without events arrives with empty text, which would break the JSON, so an empty
    // array is written instead.
    r.raw("timeline", timeline.empty() ? std::string_view("[]") : timeline);
    r.text("updatedAt", t.updated_at);
    r.close();
}

}  // namespace

// Another company's ticket is not found, because select() adds the company condition. Deleted and
// rejected tickets are still returned, so callers check those flags themselves.
std::optional<Ticket> Book::find(const std::string& id) {
    auto found = select("id = ?", {id}, "");
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
}

// The company id is bound first, ahead of the caller's params, matching the order of the question
// marks. The where text is put in brackets so that an OR inside it cannot reach past the company
// condition. Both text arguments go into the SQL as they are, so values belong in params.
std::vector<Ticket> Book::select(const std::string& where, const std::vector<store::Value>& params,
                                 const std::string& order_and_limit) {
    std::vector<store::Value> bound{company_id_};
    bound.insert(bound.end(), params.begin(), params.end());
    const auto rows = db_.query(std::string("SELECT ") + kColumns + " FROM tickets WHERE company_id = ?" +
                                         (where.empty() ? "" : " AND (" + where + ")") + " " + order_and_limit,
                                 bound);
    std::vector<Ticket> out;
    out.reserve(rows.size());
    for (const auto& row : rows) out.push_back(read_ticket(row));
    return out;
}

// Looks across all companies, unlike find(), because the upsert in save() treats the id alone as
// the key.
bool Book::id_taken(const std::string& id) {
    return db_.query_one("SELECT 1 FROM tickets WHERE id = ?", {id}).has_value();
}

// Safe to repeat: if the company already has a row, the insert is ignored and its stream token and
// counters stay. The fresh random token is used only the first time.
void Book::ensure_stream() {
    db_.execute("INSERT OR IGNORE INTO ticket_streams (company_id, stream) VALUES (?, ?)",
                {company_id_, random_token(9)});
}

// Reads first, so the usual call writes nothing. After ensure_stream() the value is read back and
// not assumed, since another writer may have created the row with its own token.
std::string Book::stream() {
    if (auto row = db_.query_one("SELECT stream FROM ticket_streams WHERE company_id = ?", {company_id_})) {
        return row->text(0);
    }
    ensure_stream();
    return db_.query_one("SELECT stream FROM ticket_streams WHERE company_id = ?", {company_id_})->text(0);
}

std::pair<std::string, std::int64_t> Book::position() {
    if (auto row = db_.query_one("SELECT stream, last_seq FROM ticket_streams WHERE company_id = ?", {company_id_})) {
        return {row->text(0), row->integer(1)};
    }
    // With no row yet nothing has been saved for this company, so the position is 0 and stream()
    // creates the token to go with it.
    return {stream(), 0};
}

// Uses a number up on each call: the counter is raised and then read back. The row must exist
// first, or the UPDATE would match nothing and the read would have no row.
std::string Book::next_short_id() {
    ensure_stream();
    db_.execute("UPDATE ticket_streams SET last_short_id = last_short_id + 1 WHERE company_id = ?", {company_id_});
    return std::to_string(
        db_.query_one("SELECT last_short_id FROM ticket_streams WHERE company_id = ?", {company_id_})->integer(0));
}

// Shows the number that would come next without reserving it: a counter at 41, or no row at all,
// gives "42" or "1". Another ticket created in between takes that number.
std::string Book::peek_short_id() {
    const auto row = db_.query_one("SELECT last_short_id FROM ticket_streams WHERE company_id = ?", {company_id_});
    return std::to_string((row ? row->integer(0) : 0) + 1);
}

// Pass the stored ticket as `before` for a change and nullopt for a new one. The method also fills
// in `after`: change_seq, updated_at, company_id and, when empty, created_at, so the caller holds
// the stored values afterwards.
void Book::save(Ticket& after, const std::optional<Ticket>& before, const std::vector<Event>& events,
                const std::string& now) {
    ensure_stream();
    // One counter serves all tickets of the company: if last_seq was 41, this save gets 42 in both
    // the ticket and its change row.
    db_.execute("UPDATE ticket_streams SET last_seq = last_seq + 1 WHERE company_id = ?", {company_id_});
    after.change_seq =
        db_.query_one("SELECT last_seq FROM ticket_streams WHERE company_id = ?", {company_id_})->integer(0);
    // The row records the state before the change, which was_listed_between() later searches. A
    // new ticket is logged as not listed and without an assignee.
    db_.execute(
        "INSERT INTO ticket_changes (company_id, seq, ticket_id, listed_before, assignee_before) VALUES (?, ?, ?, ?, ?)",
        {company_id_, after.change_seq, after.id, std::int64_t{before && before->listed()},
         before ? value(before->assignee_id) : store::Value(nullptr)});

    // Versions of one ticket are ordered by updatedAt, so it must move on even when the clock did not
    // (two changes in one millisecond, a clock set back in tests).
    std::int64_t millis = parse_iso_instant(now).value_or(now_millis());
    // If the previous version is stamped 09:00:00.500 and the clock reads the same or earlier, the
    // new one gets 09:00:00.501. An unreadable old stamp counts as 0, so the current time wins.
    if (before) millis = std::max(millis, parse_iso_instant(before->updated_at).value_or(0) + 1);
    after.updated_at = iso_instant(millis);
    if (after.created_at.empty()) after.created_at = after.updated_at;
    after.company_id = company_id_;

    // The order must follow kColumns exactly. The size check below catches a missing or extra
    // value but not two that are swapped.
    const std::vector<store::Value> values{
        after.id,          company_id_,         after.short_id,      value(after.object_id), value(after.object_name),
        value(after.lift_id), value(after.lift_name), value(after.lift_number), value(after.entrance),
        after.description, after.ticket_type,   after.status,        value(after.field_stage),
        value(after.event_time), value(after.resolution_time), value(after.evacuated_at), after.created_at,
        after.updated_at,  value(after.accepted_at), value(after.en_route_at), value(after.arrived_at),
        value(after.en_route_eta_at), value(after.creator_id), value(after.creator_name), after.source,
        value(after.source_recording_id), value(after.assignee_id), value(after.assignee_name),
        value(after.completion_report), json(after.report_media).dump(), json(after.photos).dump(),
        value(after.chat_id), after.change_seq,
        after.deleted ? store::Value(after.updated_at) : store::Value(nullptr),
        after.rejected ? store::Value(after.updated_at) : store::Value(nullptr),
        after.deleted ? value(after.removed_by) : store::Value(nullptr),
        after.rejected ? value(after.removed_by) : store::Value(nullptr)};
    // A deleted or rejected ticket takes no further changes, so its last updatedAt is that moment.
    static const std::string upsert = [] {
        // The statement is built once, on the first call, from kColumns, so the column list is not
        // repeated by hand.
        std::string sql = std::string("INSERT INTO tickets (") + kColumns + ") VALUES (?";
        for (int i = 1; i < kColumnCount; ++i) sql += ", ?";
        sql += ") ON CONFLICT(id) DO UPDATE SET ";
        std::string_view rest = kColumns;
        bool first = true;
        while (!rest.empty()) {
            const auto comma = rest.find(',');
            std::string_view name = rest.substr(0, comma);
            while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
            // Turns each name into an assignment such as "status = excluded.status". The id is the
            // conflict key and the company never changes, so both are left out.
            if (name != "id" && name != "company_id") {
                sql += (first ? "" : ", ") + std::string(name) + " = excluded." + std::string(name);
                first = false;
            }
            // The last name has no comma after it; without this exit the removal below would work
            // from npos.
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
        // If the id already belongs to another company, the condition fails and that company's row
        // stays as it is.
        return sql + " WHERE tickets.company_id = excluded.company_id";
    }();
    if (values.size() != kColumnCount) throw std::logic_error("ticket columns and values differ");
    db_.execute(upsert, values);
    // An event without a time of its own takes the ticket's new updated_at, not the raw `now`, so
    // it matches the version it belongs to.
    for (const auto& event : events) {
        db_.execute(
            "INSERT INTO ticket_events (id, company_id, ticket_id, type, title, at, actor_id, actor_name) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {new_uuid(), company_id_, after.id, event.type, event.title, event.at.empty() ? after.updated_at : event.at,
             value(event.actor_id), value(event.actor_name)});
    }
}

// Tells whether the person could have had the ticket listed at some point in the window. The range
// leaves out `since` and includes `until`: with 10 and 12 it examines changes 11 and 12, whose
// "before" states are those at 10 and after 11. The state after the last change is not covered.
bool Book::was_listed_between(const std::string& ticket_id, std::int64_t since, std::int64_t until,
                              std::optional<std::int64_t> narrowed_to, std::optional<std::int64_t> creator) {
    // The state before each later change is a state the person could have had on screen.
    if (!narrowed_to || (creator && *creator == *narrowed_to)) {
        return db_
            .query_one("SELECT 1 FROM ticket_changes WHERE ticket_id = ? AND company_id = ? AND seq > ? AND seq <= ? "
                       "AND listed_before = 1 LIMIT 1",
                       {ticket_id, company_id_, since, until})
            .has_value();
    }
    // For anyone else who is narrowed, a state counts only if they were the assignee then. A null
    // assignee never equals their id.
    return db_
        .query_one("SELECT 1 FROM ticket_changes WHERE ticket_id = ? AND company_id = ? AND seq > ? AND seq <= ? "
                   "AND listed_before = 1 AND assignee_before = ? LIMIT 1",
                   {ticket_id, company_id_, since, until, *narrowed_to})
        .has_value();
}

void Book::append_records(const std::vector<Ticket>& tickets, std::string& out) {
    // Each ticket's timeline as JSON array text, loaded for the whole batch in a few queries.
    std::unordered_map<std::string, std::string> timelines;
    constexpr std::size_t kChunk = 512;
    // Works through the tickets in blocks of up to 512 to bound the number of parameters: 1000
    // tickets make blocks of 512 and 488, both using the 512-slot statement.
    for (std::size_t start = 0; start < tickets.size(); start += kChunk) {
        const std::size_t end = std::min(tickets.size(), start + kChunk);
        std::vector<store::Value> params{company_id_};
        std::string marks;
        // Padded to a power of two with a repeated id: a handful of statement texts, each prepared once
        // per connection, instead of one for every batch size.
        const std::size_t slots = std::bit_ceil(end - start);
        for (std::size_t k = 0; k < slots; ++k) {
            params.emplace_back(tickets[start + k < end ? start + k : start].id);
            marks += k == 0 ? "?" : ", ?";
        }
        // Events with the same time fall back to rowid, which keeps them in the order they were
        // inserted, as when one save() writes several.
        for (const auto& row : db_.query("SELECT ticket_id, id, type, title, at, actor_id, actor_name FROM ticket_events "
                                         "WHERE company_id = ? AND ticket_id IN (" + marks + ") ORDER BY at, rowid",
                                         params)) {
            auto& list = timelines[row.text(0)];
            // A new entry starts empty, so its first event opens the array and later ones add a
            // comma. The closing bracket waits until all blocks are read.
            list.push_back(list.empty() ? '[' : ',');
            append_event(list, row, 1);
        }
    }
    for (auto& [id, list] : timelines) list.push_back(']');
    // About 900 bytes a ticket: one allocation for most pages.
    out.reserve(out.size() + tickets.size() * 1024);
    // Appends after whatever `out` already holds, so a caller can build a larger answer around the
    // array. No tickets gives "[]".
    out.push_back('[');
    for (std::size_t i = 0; i < tickets.size(); ++i) {
        if (i > 0) out.push_back(',');
        const auto found = timelines.find(tickets[i].id);
        // The view points into the timelines map, which is not changed any more and lives until
        // the method ends.
        append_ticket(out, tickets[i], found == timelines.end() ? std::string_view() : found->second);
    }
    out.push_back(']');
}

// Goes through the text form on purpose of sharing it: the tree has the same fields as a page
// written directly. Parsing costs extra, so large pages are better served by append_records().
json Book::records(const std::vector<Ticket>& tickets) {
    std::string text;
    append_records(tickets, text);
    return json::parse(text);
}

// One ticket in gives exactly one element out, so at(0) always finds it.
json Book::record(const Ticket& ticket) { return std::move(records({ticket}).at(0)); }

}  // namespace velmo::tickets
