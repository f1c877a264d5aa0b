/*
 * Turns HTTP calls on the schedule into checked reads and writes of shift records within the
 * caller's company. The writing handlers share a path: writer_of settles the rights, the body is
 * turned into typed values, a transaction covers the writes, and an announcement goes out after
 * the commit. A failed check throws an ApiError, so the steps after it don't run. Batch creation
 * also matches idempotency keys against shift_keys, so a resend gives back the earlier shifts
 * instead of making new ones.
 */
#include "shifts/routes.h"

#include <map>
#include <set>

#include "accounts/directory.h"
#include "common/clock.h"
#include "common/crypto.h"
#include "http/errors.h"
#include "http/json.h"
#include "objects/access.h"
#include "shifts/records.h"

namespace velmo::shifts {

namespace {

using nlohmann::json;

constexpr std::size_t kMaxBatch = 200;
constexpr std::int64_t kMaxRangeMillis = std::int64_t{400} * 24 * 3600 * 1000;

// The phrase travels as "error" in the data, beside the reason code and the Russian message.
http::ApiError refusal(int status, const std::string& reason, const std::string& phrase,
                       const std::string& message) {
    return {status, "shifts/" + reason, message, {{"error", phrase}}};
}

http::ApiError invalid(const std::string& field) {
    return {400,
            "request/invalid_field",
            "Проверьте данные смены.",
            {{"field", field}, {"error", "invalid " + field}}};
}

http::ApiError not_found() { return refusal(404, "not_found", "shift not found", "Смена не найдена."); }
http::ApiError unknown_user() {
    return refusal(404, "unknown_user", "unknown user", "Сотрудник не найден в компании.");
}

// Who is writing, and whether they may touch other people's shifts.
struct Writer {
    // A reference, so a Writer must not outlive the call whose caller it describes.
    const http::Caller& who;
    bool manager;

    // Managers pass for anyone; others pass for their own user id only.
    void may_touch(std::int64_t user_id) const {
        if (!manager && user_id != who.user_id) throw http::errors::forbidden();
    }
};

// Either right leads to a Writer. With "shifts.view" alone, manager is false and may_touch limits
// the caller to their own shifts.
Writer writer_of(Services& services, const http::Caller& who) {
    objects::require_any(services, who, {"shifts.view", "shifts.manage.any"});
    return {who,
            accounts::Directory(services.db).has_right(who.company_id, who.user_id, "shifts.manage.any")};
}

// Accepts a JSON integer or a string of digits, since query parameters arrive as text. At most 18
// digits are taken, which always fits a 64-bit integer, so stoll cannot overflow. Signs and spaces
// in a string are refused.
std::int64_t user_id_of(const json& value, const char* field) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (!text.empty() && text.size() < 19 && text.find_first_not_of("0123456789") == std::string::npos)
            return std::stoll(text);
    }
    throw invalid(field);
}

std::int64_t instant_of(const json& value, const char* field) {
    if (!value.is_string()) throw invalid(field);
    const auto millis = parse_iso_instant(value.get_ref<const std::string&>());
    if (!millis) throw invalid(field);
    return *millis;
}

// Takes integers from 0 to 11, the range the table's CHECK allows; the string "3" is refused,
// unlike with user ids.
int color_index_of(const json& value) {
    if (!value.is_number_integer() || value.get<std::int64_t>() < 0 || value.get<std::int64_t>() > 11)
        throw invalid("colorIndex");
    return value.get<int>();
}

// A shift of exactly 48 hours passes, one of zero length does not. The overlapping query relies on
// this limit to find long shifts, so writes must go through here.
void check_times(std::int64_t start, std::int64_t end) {
    if (end <= start) throw refusal(400, "end_before_start", "end must be after start", "Проверьте время.");
    if (end - start > kMaxShiftMillis)
        throw refusal(400, "too_long", "shift longer than 48 hours", "Смена длиннее 48 часов.");
}

// A batch entry, checked.
struct Entry {
    std::int64_t user_id = 0;
    std::string type;
    std::int64_t start = 0;
    std::int64_t end = 0;
    // Empty means the entry says nothing about colour, which differs from choosing colour 0.
    std::optional<int> color_index;
    // Empty when the entry came without a key.
    std::string key;

    // What a repeat with the same key must carry to be the same entry.
    std::string fingerprint() const {
        // For example "7|work|1000|2000|-" when no colour was given. Times are compared as millis,
        // so two spellings of one instant match. The text is stored in shift_keys: a new format
        // would make resends of already stored keys look like different shifts.
        return std::to_string(user_id) + "|" + type + "|" + std::to_string(start) + "|" +
               std::to_string(end) + "|" + (color_index ? std::to_string(*color_index) : "-");
    }
};

Entry entry_of(const json& item) {
    if (!item.is_object()) throw invalid("shifts");
    Entry entry;
    // Refuses a missing field by its name. A null gets through here and is refused by the type
    // check that follows each use.
    const auto field = [&](const char* name) -> const json& {
        const auto it = item.find(name);
        if (it == item.end()) throw invalid(name);
        return *it;
    };
    entry.user_id = user_id_of(field("userId"), "userId");
    const auto& type = field("type");
    if (!type.is_string() || !is_shift_type(type.get<std::string>())) throw invalid("type");
    entry.type = type.get<std::string>();
    entry.start = instant_of(field("startTime"), "startTime");
    entry.end = instant_of(field("endTime"), "endTime");
    check_times(entry.start, entry.end);
    if (const auto it = item.find("colorIndex"); it != item.end() && !it->is_null())
        entry.color_index = color_index_of(*it);
    // A null key counts as none. An empty string is refused, because an empty Entry::key already
    // means that there is no key.
    if (const auto it = item.find("idempotencyKey"); it != item.end() && !it->is_null()) {
        if (!it->is_string() || it->get_ref<const std::string&>().empty() ||
            it->get_ref<const std::string&>().size() > 128)
            throw invalid("idempotencyKey");
        entry.key = it->get<std::string>();
    }
    return entry;
}

void announce_ids(Services& services, const std::string& company_id, const std::vector<std::string>& ids) {
    objects::announce(services, company_id, "shifts", {{"ids", ids}});
}

json list(Services& services, http::Call& call) {
    const auto& who = call.who();
    objects::require_any(services, who, {"shifts.view", "shifts.manage.any"});
    const auto query = call.query();
    // Wraps the query text as a JSON string so that instant_of parses it just as it does body
    // fields.
    const auto instant = [&](const char* name) {
        const auto it = query.find(name);
        if (it == query.end()) throw invalid(name);
        return instant_of(json(it->second), name);
    };
    const auto start = instant("start");
    const auto end = instant("end");
    // A range of exactly 400 days is still accepted.
    if (end <= start || end - start > kMaxRangeMillis) throw invalid("end");
    std::optional<std::int64_t> user;
    // An empty user_id is treated like a missing one and lists the whole company.
    if (const auto it = query.find("user_id"); it != query.end() && !it->second.empty())
        user = user_id_of(json(it->second), "user_id");
    json out = json::array();
    for (const auto& shift : overlapping(services.db, who.company_id, start, end, user))
        out.push_back(view(shift));
    return out;
}

// Works in two passes: all entries are validated and their people looked up first, then keys are
// resolved and shifts written in one transaction.
json add_batch(Services& services, http::Call& call) {
    const auto& who = call.who();
    const auto writer = writer_of(services, who);
    const auto body = http::json_body(call.request);
    const auto it = body.find("shifts");
    if (it == body.end() || !it->is_array() || it->empty())
        throw refusal(400, "empty", "shifts must be a non-empty list", "Выберите хотя бы одну дату.");
    if (it->size() > kMaxBatch)
        throw refusal(400, "too_many", "too many shifts per request", "Слишком много смен за один раз.");

    std::vector<Entry> entries;
    // One lookup per person, however many of the entries are theirs.
    std::map<std::int64_t, std::optional<Person>> people;
    std::map<std::int64_t, int> colors;
    for (std::size_t i = 0; i < it->size(); ++i) {
        try {
            auto entry = entry_of((*it)[i]);
            writer.may_touch(entry.user_id);
            if (!people.count(entry.user_id))
                people[entry.user_id] = person_of(services.db, who.company_id, entry.user_id);
            if (!people[entry.user_id]) throw unknown_user();
            if (entry.color_index) {
                // emplace keeps the first colour seen for the employee. If entry 0 says 3 and
                // entry 4 says 5 for the same person, added is false, 3 differs from 5, and the
                // batch is refused.
                const auto [known, added] = colors.emplace(entry.user_id, *entry.color_index);
                if (!added && known->second != *entry.color_index)
                    throw refusal(422, "colour_conflict", "one colour per employee",
                                  "У сотрудника один цвет для всех смен.");
            }
            entries.push_back(std::move(entry));
        } catch (http::ApiError& error) {
            // Adds the zero-based position, so the client can tell which entry was refused.
            throw error.with_data({{"index", i}});
        }
    }

    auto tx = services.db.transaction();
    // Keys first: a key already used for another entry refuses the whole batch before anything is written.
    std::vector<std::optional<std::string>> known(entries.size());
    std::map<std::string, std::pair<std::string, std::size_t>> in_batch;  // key -> fingerprint, entry
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& entry = entries[i];
        // Without a key there is nothing to match on, so two identical entries make two shifts.
        if (entry.key.empty()) continue;
        const auto reused = [&] {
            return refusal(422, "key_reused", "idempotency key reused with a different shift",
                           "Смена уже отправлена с другими данными. Обновите график и повторите.")
                .with_data({{"index", i}});
        };
        // A key stored by an earlier request. The same fingerprint makes this a resend that
        // answers with the stored shift id; a different one is refused.
        if (const auto row = services.db.query_one(
                "SELECT shift_id, fingerprint FROM shift_keys WHERE company_id = ? AND key = ?",
                {who.company_id, entry.key})) {
            if (row->text(1) != entry.fingerprint()) throw reused();
            known[i] = row->text(0);
            continue;
        }
        // A key first met in this batch. If entries 0 and 2 carry the same key and content, entry
        // 2 gets "#0", since the shift of entry 0 has no id yet.
        const auto [seen, added] = in_batch.emplace(entry.key, std::pair{entry.fingerprint(), i});
        if (!added) {
            if (seen->second.first != entry.fingerprint()) throw reused();
            known[i] = "#" + std::to_string(seen->second.second);  // the shift made for that entry
        }
    }

    std::vector<std::string> ids(entries.size());
    std::vector<std::string> created;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& entry = entries[i];
        if (known[i]) {
            // A UUID contains no '#', so the marker can't be mistaken for a stored id. It points
            // to an earlier entry, whose slot in ids this loop has already filled.
            ids[i] = known[i]->front() == '#' ? ids[std::stoul(known[i]->substr(1))] : *known[i];
            continue;
        }
        // Safe to dereference because the validation pass refused entries whose person was not
        // found.
        const auto& person = *people[entry.user_id];
        // The closing 0 is a placeholder colour that insert ignores; the response reads the real
        // one back.
        Shift shift{new_uuid(), entry.user_id, person.name, person.role,
                    entry.type, entry.start,   entry.end,   0};
        insert(services.db, who.company_id, shift, who.user_id);
        // Written in the same transaction as its shift. Repeats within the batch have already left
        // through continue, so a key is inserted once and the primary key holds.
        if (!entry.key.empty()) {
            services.db.execute(
                "INSERT INTO shift_keys (company_id, key, shift_id, fingerprint, created_at) VALUES (?, ?, "
                "?, ?, ?)",
                {who.company_id, entry.key, shift.id, entry.fingerprint(), now_iso()});
        }
        ids[i] = shift.id;
        created.push_back(shift.id);
    }
    // Must come before the shifts are read back, or the response would show the old colours.
    for (const auto& [user, color] : colors) set_color(services.db, who.company_id, user, color);

    json out = json::array();
    for (const auto& id : ids) {
        // A resent entry whose shift has since been deleted finds nothing and is left out, so the
        // list can be shorter than the request. A repeat within the batch shows the same shift
        // twice.
        if (const auto shift = find(services.db, who.company_id, id)) out.push_back(view(*shift));
    }
    tx.commit();
    // Sent after the commit, so a client that reloads on it finds the new data. A pure resend
    // without colours announces nothing; a batch that only sets colours announces an empty id
    // list.
    if (!created.empty() || !colors.empty()) announce_ids(services, who.company_id, created);
    // created counts new shifts only: three entries, one of them a repeat within the batch, give
    // three shifts and created = 2.
    return {{"shifts", std::move(out)}, {"created", created.size()}};
}

// A partial update: fields present in the body are laid over the stored shift, and the merged
// result is checked and written whole.
json edit(Services& services, http::Call& call) {
    const auto& who = call.who();
    const auto writer = writer_of(services, who);
    const auto body = http::json_body(call.request);
    if (!body.is_object()) throw http::errors::invalid_json();
    auto tx = services.db.transaction();
    auto shift = find(services.db, who.company_id, call.param("id"));
    if (!shift) throw not_found();
    // Checked against the present owner here and against the new owner below, so an employee
    // without the manager's right can neither edit a colleague's shift nor hand over their own.
    writer.may_touch(shift->user_id);

    // Returns a pointer into body, or nullptr when the field is missing or null; null therefore
    // means "leave as is", not "clear".
    const auto present = [&](const char* name) {
        const auto it = body.find(name);
        return it != body.end() && !it->is_null() ? &*it : nullptr;
    };
    const auto before = shift->user_id;
    if (const auto* value = present("userId")) shift->user_id = user_id_of(*value, "userId");
    writer.may_touch(shift->user_id);
    if (const auto* value = present("type")) {
        if (!value->is_string() || !is_shift_type(value->get<std::string>())) throw invalid("type");
        shift->type = value->get<std::string>();
    }
    if (const auto* value = present("startTime")) shift->start = instant_of(*value, "startTime");
    if (const auto* value = present("endTime")) shift->end = instant_of(*value, "endTime");
    // Checks the merged times, because one side may come from the record. Sending only a start of
    // 21:00 for a shift stored as 08:00 to 20:00 the same day is refused.
    check_times(shift->start, shift->end);
    std::optional<int> color;
    if (const auto* value = present("colorIndex")) color = color_index_of(*value);
    // The record is the source of the name and role; a person who has left keeps the old ones.
    if (const auto person = person_of(services.db, who.company_id, shift->user_id)) {
        shift->employee_name = person->name;
        shift->role = person->role;
    } else if (shift->user_id != before) {
        throw unknown_user();
    }

    update(services.db, who.company_id, *shift);
    // After a change of owner the colour goes to the new one, and it shows on all of that person's
    // shifts.
    if (color) set_color(services.db, who.company_id, shift->user_id, *color);
    // Read again because the copy in hand still carries the colour it was loaded with. The row was
    // just updated in this transaction, so the dereference below finds it.
    const auto saved = find(services.db, who.company_id, shift->id);
    tx.commit();
    announce_ids(services, who.company_id, {shift->id});
    return view(*saved);
}

http::Response remove(Services& services, http::Call& call) {
    const auto& who = call.who();
    const auto writer = writer_of(services, who);
    auto tx = services.db.transaction();
    const auto shift = find(services.db, who.company_id, call.param("id"));
    if (!shift) throw not_found();
    // Needs the stored shift, since the request carries only its id and not its owner.
    writer.may_touch(shift->user_id);
    // Its key stays: a late resend of the batch that made it must not bring it back.
    services.db.execute("DELETE FROM shifts WHERE company_id = ? AND id = ?", {who.company_id, shift->id});
    tx.commit();
    announce_ids(services, who.company_id, {shift->id});
    return http::no_content();
}

json recolor(Services& services, http::Call& call) {
    const auto& who = call.who();
    const auto writer = writer_of(services, who);
    const auto body = http::json_body(call.request);
    const auto user =
        body.contains("userId") ? user_id_of(body["userId"], "userId") : throw invalid("userId");
    const auto color =
        body.contains("colorIndex") ? color_index_of(body["colorIndex"]) : throw invalid("colorIndex");
    writer.may_touch(user);
    auto tx = services.db.transaction();
    // COUNT(*) yields a row even when nothing matches, so the result is dereferenced directly.
    const auto shifts = services.db
                            .query_one("SELECT COUNT(*) FROM shifts WHERE company_id = ? AND user_id = ?",
                                       {who.company_id, user})
                            ->integer(0);
    // Someone who has left can still be recoloured while old shifts of theirs exist. With no
    // shifts, the person has to be an active member.
    if (shifts == 0 && !accounts::Directory(services.db).is_member(who.company_id, user))
        throw unknown_user();
    set_color(services.db, who.company_id, user, color);
    tx.commit();
    objects::announce(services, who.company_id, "shifts", {{"userId", user}});
    // updated is the number of shifts that now show the colour, not of rows written; it is 0 for a
    // member without shifts.
    return {{"userId", user}, {"colorIndex", color}, {"updated", shifts}};
}

json swap(Services& services, http::Call& call) {
    const auto& who = call.who();
    const auto writer = writer_of(services, who);
    // A swap may touch two people's shifts, so it takes the manager's right even when one of them
    // is the caller's own.
    if (!writer.manager) throw http::errors::forbidden();
    const auto body = http::json_body(call.request);
    const auto id = [&](const char* name) {
        const auto it = body.find(name);
        if (it == body.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
            throw invalid(name);
        return it->get<std::string>();
    };
    const auto a_id = id("shiftAId");
    const auto b_id = id("shiftBId");
    // Refused early: with equal ids both copies would be the same row and nothing would change.
    if (a_id == b_id) throw refusal(400, "same_shift", "shifts must differ", "Выберите две разные смены.");
    auto tx = services.db.transaction();
    auto a = find(services.db, who.company_id, a_id);
    auto b = find(services.db, who.company_id, b_id);
    if (!a || !b) throw not_found();
    // The people trade places while ids, types and times stay. If shift A is Monday with user 7
    // and B is Tuesday with user 9, A ends up with 9 and B with 7. Name and role move along as
    // stored, without a lookup, so this also works for a person who has left.
    std::swap(a->user_id, b->user_id);
    std::swap(a->employee_name, b->employee_name);
    std::swap(a->role, b->role);
    update(services.db, who.company_id, *a);
    update(services.db, who.company_id, *b);
    // Read back so that each shift shows the colour of its new owner; the swapped copies still
    // hold the old ones.
    json out = {view(*find(services.db, who.company_id, a_id)),
                view(*find(services.db, who.company_id, b_id))};
    tx.commit();
    announce_ids(services, who.company_id, {a_id, b_id});
    return {{"shifts", std::move(out)}};
}

}  // namespace

// The handlers capture services by reference, so it must outlive the router.
void add_routes(http::Router& router, Services& services) {
    router.add("GET", "/shifts", http::Access::Member,
               [&services](http::Call& call) { return http::json_response(list(services, call)); });
    // Two hundred entries of a few hundred bytes each.
    router.add(
        "POST", "/shifts/batch", http::Access::Member,
        [&services](http::Call& call) { return http::json_response(add_batch(services, call)); },
        std::size_t{512} * 1024);
    // "color" would also fit the {id} of the PATCH pattern below; the fixed path is registered
    // ahead of it.
    router.add("PATCH", "/shifts/color", http::Access::Member,
               [&services](http::Call& call) { return http::json_response(recolor(services, call)); });
    router.add("POST", "/shifts/swap", http::Access::Member,
               [&services](http::Call& call) { return http::json_response(swap(services, call)); });
    router.add("PATCH", "/shifts/{id}", http::Access::Member,
               [&services](http::Call& call) { return http::json_response(edit(services, call)); });
    router.add("DELETE", "/shifts/{id}", http::Access::Member,
               [&services](http::Call& call) { return remove(services, call); });
}

}  // namespace velmo::shifts
