/*
 * Serves the HTTP routes for machine rooms, the lifts tied to them and their key sets. A handler
 * names the rights it needs, reads the record through a Register bound to the caller's company,
 * and answers "not found" when nothing comes back. Writes turn the body into column and value
 * pairs, which insert_row and update_row build into SQL, then announce the change and answer from
 * a fresh read, or with no content when only the lift list is replaced. Input is checked before
 * the first write, so a refused request leaves the tables as they were.
 */
#include <set>

#include "common/clock.h"
#include "common/crypto.h"
#include "files/file_store.h"
#include "http/errors.h"
#include "http/json.h"
#include "objects/access.h"
#include "objects/fields.h"
#include "objects/register.h"
#include "objects/routes.h"

namespace velmo::objects {

namespace {

using nlohmann::json;

http::ApiError object_not_found() { return http::errors::not_found("objects/not_found", "Объект не найден."); }
http::ApiError room_not_found() {
    return http::errors::not_found("objects/room_not_found", "Помещение не найдено.");
}
http::ApiError key_set_not_found() {
    return http::errors::not_found("objects/key_set_not_found", "Комплект ключей не найден.");
}

// Each pair ends in ", " because update_row always adds updated_at last. Changes to label and note
// give "label = ?, note = ?, ", and no changes give an empty string, which still makes a valid
// UPDATE.
std::string set_clause(const std::vector<Change>& changes) {
    std::string out;
    for (const auto& change : changes) out += std::string(change.first) + " = ?, ";
    return out;
}

// Room fields present in `body`; on create every field is read, with its default.
std::vector<Change> room_changes(Services& services, const std::string& company_id, const json& body, bool create) {
    // With create false, a field missing from the body adds no pair, so its column keeps its
    // value. The column names are constants from this code, which matters because they are joined
    // into the SQL text.
    std::vector<Change> changes;
    if (create || body.contains("label")) {
        const auto label = text_field(body, "label", 200);
        // This applies to edits too: a label may be left out of a PATCH, but one that is sent
        // cannot be blanked.
        if (!label) throw invalid("label", "room label is required", "Укажите название помещения.");
        changes.emplace_back("label", *label);
    }
    if (create || body.contains("kind")) {
        changes.emplace_back("kind", *choice_field(body, "kind", {"machine", "block", "mrl"}, "machine",
                                                   "Неизвестный вид помещения."));
    }
    struct Text {
        const char* field;
        const char* column;
        std::size_t max;
    };
    // Pairs the client's field name with the column name and the length limit, so a new optional
    // text field needs only a row here.
    static constexpr Text kTexts[] = {{"entrance", "entrance", 20},
                                      {"floorLabel", "floor_label", 50},
                                      {"addressOverride", "address_override", 300},
                                      {"note", "note", 2000}};
    for (const auto& text : kTexts) {
        if (create || body.contains(text.field)) {
            changes.emplace_back(text.column, nullable(text_field(body, text.field, text.max)));
        }
    }
    if (create || body.contains("photos")) {
        // Stored as JSON text, which room_view parses back into an array.
        changes.emplace_back("photos", json(own_file_keys(services.files, company_id, body, "photos", 30)).dump());
    }
    return changes;
}

std::vector<Change> key_set_changes(const json& body, bool create) {
    std::vector<Change> changes;
    if (create || body.contains("label")) {
        const auto label = text_field(body, "label", 200);
        if (!label) throw invalid("label", "key set label is required", "Укажите название комплекта.");
        changes.emplace_back("label", *label);
    }
    // The lower bound of 1 agrees with the CHECK on keys_count, so a zero gets a field error here
    // instead of a database failure.
    if (create || body.contains("keysCount")) {
        changes.emplace_back("keys_count", number_field(body, "keysCount", 1, 1000, 1,
                                                        "Количество ключей — целое число не меньше 1."));
    }
    if (create || body.contains("opens")) {
        json opens = json::array();
        // A missing or null list is stored as "[]". A value that is not an array, or one with more
        // than 50 items, is refused as a whole.
        if (const auto it = body.find("opens"); it != body.end() && !it->is_null()) {
            if (!it->is_array() || it->size() > 50) {
                throw invalid("opens", "field must be a list of texts", "Некорректный список «Что открывает».");
            }
            for (const auto& item : *it) {
                // Each item is wrapped in a small object so that text_field can check it like any
                // other field and report it under "opens". Items that give no text are dropped, so
                // the stored list can be shorter than the one sent.
                const auto text = text_field(json{{"opens", item}}, "opens", 200);
                if (text) opens.push_back(*text);
            }
        }
        changes.emplace_back("opens", opens.dump());
    }
    if (create || body.contains("storage")) changes.emplace_back("storage", nullable(text_field(body, "storage", 300)));
    if (create || body.contains("state")) {
        changes.emplace_back("state", *choice_field(body, "state", {"active", "lost", "retired"}, "active",
                                                    "Неизвестное состояние комплекта."));
    }
    return changes;
}

// The lifts of a room: ids of lifts of the room's object, each once.
std::vector<std::string> room_lift_ids(Register& reg, const std::string& object_id, const json& body) {
    const auto ids = id_list(body, "liftIds");
    const auto own = reg.lift_ids(object_id);
    // Allowed ids come from the room's own object, so a lift of the same company but of another
    // object is refused as well.
    const std::set<std::string> allowed(own.begin(), own.end());
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const auto& id : ids) {
        // One unknown id refuses the whole request; nothing has been written at this point.
        if (!allowed.count(id)) {
            throw http::ApiError(400, "objects/unknown_lift", "Лифт не найден в этом объекте.",
                                 {{"field", "liftIds"}, {"error", "lift is not in the room's object"}});
        }
        // insert().second is true only the first time an id is seen, so a, b, a becomes a, b in
        // the order sent. A repeat would otherwise break the primary key (room_id, lift_id) on
        // insert.
        if (seen.insert(id).second) out.push_back(id);
    }
    return out;
}

// Replaces the whole set: old links go first, then the given ones are added, and an empty list
// leaves the room without lifts. Call it inside a transaction, as the routes here do, or a failed
// insert would leave the room with part of its links. It does not check the ids; that is the work
// of room_lift_ids.
void write_room_lifts(store::Database& db, const std::string& room_id, const std::vector<std::string>& lift_ids) {
    db.execute("DELETE FROM machine_room_lifts WHERE room_id = ?", {room_id});
    for (const auto& lift : lift_ids) {
        db.execute("INSERT INTO machine_room_lifts (room_id, lift_id) VALUES (?, ?)", {room_id, lift});
    }
}

std::string insert_row(store::Database& db, const char* table, std::vector<Change> changes,
                       std::vector<Change> fixed) {
    const std::string id = new_uuid();
    const std::string now = now_iso();
    // created_at and updated_at share one timestamp, so a new row shows them equal. The owner
    // columns passed in fixed, such as company_id, follow them, and the client's fields come last.
    // The two lists must not name the same column.
    fixed.insert(fixed.begin(), {Change{"id", id}, Change{"created_at", now}, Change{"updated_at", now}});
    changes.insert(changes.begin(), fixed.begin(), fixed.end());
    std::string columns;
    std::string marks;
    std::vector<store::Value> values;
    // Columns, marks and values grow in the same pass, so the nth mark always belongs to the nth
    // column. The pairs id and label would give "id, label" and "?, ?". Values are bound; only
    // names go into the text.
    for (const auto& [column, value] : changes) {
        columns += (columns.empty() ? "" : ", ") + std::string(column);
        marks += marks.empty() ? "?" : ", ?";
        values.push_back(value);
    }
    db.execute(std::string("INSERT INTO ") + table + " (" + columns + ") VALUES (" + marks + ")", values);
    return id;
}

void update_row(store::Database& db, const char* table, const std::string& company_id, const std::string& id,
                const std::vector<Change>& changes) {
    std::vector<store::Value> values;
    for (const auto& change : changes) values.push_back(change.second);
    // The order must match the statement: the SET values first, then the time, the company and the
    // id. With two changes, five values are bound. The number of rows touched is not returned, so
    // callers look the record up beforehand to tell a missing one.
    values.insert(values.end(), {now_iso(), company_id, id});
    db.execute(std::string("UPDATE ") + table + " SET " + set_clause(changes) +
                   "updated_at = ? WHERE company_id = ? AND id = ?",
               values);
}

}  // namespace

// The handlers hold services by reference, so it must outlive the router.
void add_room_routes(http::Router& router, Services& services) {
    router.add("GET", "/objects/{id}/machine-rooms", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        require_any(services, who, {"objects.list", "keys.view"});
        Register reg(services.db, who.company_id);
        // Without this test an unknown object would answer with an empty list, as if it merely had
        // no rooms.
        if (!reg.has_object(call.param("id"))) throw object_not_found();
        return http::json_response({{"records", reg.rooms(call.param("id"))}});
    });

    router.add("GET", "/machine-rooms/{id}", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        require_any(services, who, {"objects.list", "keys.view"});
        auto room = Register(services.db, who.company_id).room(call.param("id"));
        if (!room) throw room_not_found();
        return http::json_response(*room);
    });

    router.add("POST", "/objects/{id}/machine-rooms", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        require_any(services, who, {"objects.room.manage"});
        const auto body = http::json_body(call.request);
        const std::string object_id = call.param("id");
        Register reg(services.db, who.company_id);
        if (!reg.has_object(object_id)) throw object_not_found();
        // Fields and lift ids are both checked before the transaction opens, so bad input throws
        // with no row written.
        auto changes = room_changes(services, who.company_id, body, true);
        std::optional<std::vector<std::string>> lifts;
        if (body.contains("liftIds")) lifts = room_lift_ids(reg, object_id, body);

        // The room and its lift links are committed together; a failure between them leaves
        // neither.
        auto tx = services.db.transaction();
        const std::string id = insert_row(services.db, "machine_rooms", std::move(changes),
                                          {{"company_id", who.company_id}, {"object_id", object_id}});
        if (lifts) write_room_lifts(services.db, id, *lifts);
        tx.commit();
        // Sent only after the commit, so nobody is told about a room that could still be rolled
        // back.
        announce(services, who.company_id, "machine_rooms", {{"id", id}, {"objectId", object_id}});
        // Read again from the database, because the answer includes the joined address, the lift
        // records and the key sets, which the request does not hold.
        return http::json_response(201, *reg.room(id));
    });

    router.add("PATCH", "/machine-rooms/{id}", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        require_any(services, who, {"objects.room.manage"});
        const auto body = http::json_body(call.request);
        const std::string id = call.param("id");
        Register reg(services.db, who.company_id);
        // The object is taken from the stored room, not from the body: it limits which lifts may
        // be tied, and this route does not move a room to another object.
        const auto object_id = reg.room_object(id);
        if (!object_id) throw room_not_found();
        const auto changes = room_changes(services, who.company_id, body, false);
        // An absent liftIds leaves the current links alone, while a list that is present replaces
        // them all.
        std::optional<std::vector<std::string>> lifts;
        if (body.contains("liftIds")) lifts = room_lift_ids(reg, *object_id, body);

        auto tx = services.db.transaction();
        // Runs even when the body changes no column, so an edit of the lifts alone still moves
        // updated_at.
        update_row(services.db, "machine_rooms", who.company_id, id, changes);
        if (lifts) write_room_lifts(services.db, id, *lifts);
        tx.commit();
        announce(services, who.company_id, "machine_rooms", {{"id", id}, {"objectId", *object_id}});
        return http::json_response(*reg.room(id));
    });

    router.add("PUT", "/machine-rooms/{id}/lifts", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        require_any(services, who, {"objects.room.manage"});
        const auto body = http::json_body(call.request);
        const std::string id = call.param("id");
        Register reg(services.db, who.company_id);
        const auto object_id = reg.room_object(id);
        if (!object_id) throw room_not_found();
        // There is no test for the field here, unlike in PATCH, because replacing the list is all
        // this route does.
        const auto lifts = room_lift_ids(reg, *object_id, body);
        auto tx = services.db.transaction();
        write_room_lifts(services.db, id, lifts);
        // Links live in their own table, so the room's row has to be touched separately for its
        // updated_at to show the change.
        services.db.execute("UPDATE machine_rooms SET updated_at = ? WHERE company_id = ? AND id = ?",
                            {now_iso(), who.company_id, id});
        tx.commit();
        announce(services, who.company_id, "machine_rooms", {{"id", id}, {"objectId", *object_id}});
        return http::no_content();
    });

    router.add("POST", "/machine-rooms/{id}/key-sets", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        require_any(services, who, {"objects.room.manage"});
        // The body is checked before the room is looked up, so a bad body for an unknown room gets
        // the field error and not "not found".
        const auto changes = key_set_changes(http::json_body(call.request), true);
        const std::string room_id = call.param("id");
        Register reg(services.db, who.company_id);
        const auto object_id = reg.room_object(room_id);
        if (!object_id) throw room_not_found();
        // A single INSERT is atomic by itself, so no explicit transaction is opened.
        const std::string id = insert_row(services.db, "key_sets", changes,
                                          {{"company_id", who.company_id}, {"room_id", room_id}});
        announce(services, who.company_id, "key_sets", {{"id", id}, {"roomId", room_id}, {"objectId", *object_id}});
        return http::json_response(201, *reg.key_set(id));
    });

    router.add("GET", "/key-sets/{id}", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        require_any(services, who, {"objects.list", "keys.view"});
        auto set = Register(services.db, who.company_id).key_set(call.param("id"));
        if (!set) throw key_set_not_found();
        return http::json_response(*set);
    });

    router.add("PATCH", "/key-sets/{id}", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        require_any(services, who, {"objects.room.manage"});
        const auto changes = key_set_changes(http::json_body(call.request), false);
        const std::string id = call.param("id");
        Register reg(services.db, who.company_id);
        // Read before the update to prove the set exists and to get its room and object for the
        // announcement. They still hold afterwards, because key_set_changes never writes room_id.
        const auto before = reg.key_set(id);
        if (!before) throw key_set_not_found();
        update_row(services.db, "key_sets", who.company_id, id, changes);
        announce(services, who.company_id, "key_sets",
                 {{"id", id}, {"roomId", (*before)["roomId"]}, {"objectId", (*before)["objectId"]}});
        return http::json_response(*reg.key_set(id));
    });
}

}  // namespace velmo::objects
