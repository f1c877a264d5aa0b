/*
 * Turns rows of the register's tables into the JSON records the client reads. Shared SELECT texts
 * fix the column order, view functions pick columns by number, and the Register methods add a
 * filter or an order and run the query for company_. An id that is unknown or belongs to another
 * company gives an empty optional, false or an empty list, which callers turn into their own
 * error. Rooms are put together from several queries, and mechanics are merged with objects in
 * memory. Nothing here writes or opens a transaction.
 */
#include "objects/register.h"

#include <map>
#include <set>

namespace velmo::objects {

namespace {

using nlohmann::json;

json optional_text(const store::Row& row, std::size_t column) {
    const auto value = row.optional_text(column);
    return value ? json(*value) : json(nullptr);
}

json optional_real(const store::Row& row, std::size_t column) {
    return row.is_null(column) ? json(nullptr) : json(row.real(column));
}

// Stored JSON text; a broken value reads as the fallback rather than failing the whole list.
json stored_json(const store::Row& row, std::size_t column, json fallback) {
    // NULL and text that does not parse both give the fallback. The false argument makes parse
    // return a discarded value instead of throwing. Valid JSON of another type passes through
    // unchanged, so a caller that expects an array is not promised one.
    if (row.is_null(column)) return fallback;
    json value = json::parse(row.text(column), nullptr, false);
    return value.is_discarded() ? fallback : value;
}

// object_view reads these columns by position: 0 to 14 are plain fields, 15 is the blueprint, 16
// all lifts, 17 lifts in service, 18 lifts held by a ticket. A column added in the middle shifts
// the numbers after it. The text ends inside its WHERE clause, so callers append " AND ..." or "
// ORDER BY ...", and the first bound value must be the company. DISTINCT counts a lift with two
// open tickets once.
constexpr const char* kObjectSelect =
    "SELECT o.id, o.title, o.address, o.images, o.videos, o.buildings_count, o.entrances_count, o.lat, o.lon, "
    "o.city_id, o.district_id, o.house_guid, o.geo_precision, o.created_at, o.updated_at, o.scene_blueprint, "
    "(SELECT COUNT(*) FROM lifts l WHERE l.object_id = o.id), "
    "(SELECT COUNT(*) FROM lifts l WHERE l.object_id = o.id AND l.decommissioned_at IS NULL), "
    // Lifts in service held by an open stop ticket: stopped or people stuck, not yet started again.
    "(SELECT COUNT(DISTINCT t.lift_id) FROM tickets t JOIN lifts l ON l.id = t.lift_id "
    "WHERE t.company_id = o.company_id AND l.object_id = o.id AND l.decommissioned_at IS NULL "
    "AND t.ticket_type IN ('stopped', 'stuck') AND t.status IN ('new', 'in_progress', 'waiting') "
    "AND t.resolution_time IS NULL AND t.deleted_at IS NULL AND t.rejected_at IS NULL) "
    "FROM objects o WHERE o.company_id = ?";

// Read by room_view: column 11 is the object's address and 12 the number of key sets, which
// includes lost and retired ones. It also ends in an open WHERE clause that takes the company
// first.
constexpr const char* kRoomSelect =
    "SELECT r.id, r.object_id, r.label, r.kind, r.entrance, r.floor_label, r.address_override, r.note, "
    "r.photos, r.created_at, r.updated_at, o.address, "
    "(SELECT COUNT(*) FROM key_sets k WHERE k.room_id = r.id) "
    "FROM machine_rooms r JOIN objects o ON o.id = r.object_id WHERE r.company_id = ?";

// A key set stores only its room, so the join supplies the object id that the client record
// carries.
constexpr const char* kKeySetSelect =
    "SELECT k.id, k.room_id, r.object_id, k.label, k.keys_count, k.opens, k.storage, k.state, k.created_at, "
    "k.updated_at FROM key_sets k JOIN machine_rooms r ON r.id = k.room_id WHERE k.company_id = ?";

json key_set_view(const store::Row& row) {
    return {{"id", row.text(0)},
            {"roomId", row.text(1)},
            {"objectId", row.text(2)},
            {"label", row.text(3)},
            {"keysCount", row.integer(4)},
            {"opens", stored_json(row, 5, json::array())},
            {"storage", optional_text(row, 6)},
            {"state", row.text(7)},
            // Hand-overs belong to the keys register; until it keeps them no set is out.
            {"issue", nullptr},
            {"createdAt", row.text(8)},
            {"updatedAt", row.text(9)}};
}

// The object's address with the room's clarification after it.
json room_address(const std::optional<std::string>& address, const std::optional<std::string>& clarification) {
    // An empty string counts as missing, so no stray comma appears. "Lenina 5" with "entrance 2"
    // gives "Lenina 5, entrance 2"; either one alone is returned as it is, and neither gives null.
    const bool has_address = address && !address->empty();
    const bool has_clarification = clarification && !clarification->empty();
    if (has_address && has_clarification) return *address + ", " + *clarification;
    if (has_address) return *address;
    if (has_clarification) return *clarification;
    return nullptr;
}

}  // namespace

// Column numbers 0 to 12 follow kLiftColumns, so the two must be changed together. Single lifts,
// lift lists and the lifts inside a room all pass through here and keep the same shape.
json lift_view(const store::Row& row) {
    return {{"id", row.text(0)},
            {"objectId", row.text(1)},
            {"location", optional_text(row, 2)},
            {"entrance", optional_text(row, 3)},
            {"modelName", optional_text(row, 4)},
            {"factoryNumber", optional_text(row, 5)},
            {"registrationNumber", optional_text(row, 6)},
            {"kind", optional_text(row, 7)},
            {"stopsCount", row.integer(8)},
            {"capacity", row.integer(9)},
            // Planned works come with the maintenance plan; until then nothing is planned.
            {"nextServiceDate", nullptr},
            {"decommissionedAt", optional_text(row, 10)},
            {"createdAt", row.text(11)},
            {"updatedAt", row.text(12)}};
}

json Register::object_view(const store::Row& row, bool with_blueprint) {
    // The three lift counts nest. With five lifts, one decommissioned and one of the others under
    // a stop ticket, liftsCount is 5, liftsOnlyCount 4 and workingLiftsCount 4 - 1 = 3. The
    // difference cannot go below zero, because the ticket count takes only lifts in service of the
    // same object.
    const std::int64_t in_service = row.integer(17);
    json view = {{"id", row.text(0)},
                 {"title", row.text(1)},
                 {"address", optional_text(row, 2)},
                 {"images", stored_json(row, 3, json::array())},
                 {"videos", stored_json(row, 4, json::array())},
                 {"liftsCount", row.integer(16)},
                 {"liftsOnlyCount", in_service},
                 // A lift in service works unless an open stop ticket holds it.
                 {"workingLiftsCount", in_service - row.integer(18)},
                 {"buildingsCount", row.integer(5)},
                 {"entrancesCount", row.integer(6)},
                 {"lat", optional_real(row, 7)},
                 {"lon", optional_real(row, 8)},
                 {"cityId", optional_text(row, 9)},
                 {"districtId", optional_text(row, 10)},
                 {"houseGuid", optional_text(row, 11)},
                 {"geoPrecision", row.is_null(12) ? json(nullptr) : json(row.integer(12))},
                 {"createdAt", row.text(13)},
                 {"updatedAt", row.text(14)}};
    // When not asked for, the key is absent; when asked for, an empty or unreadable blueprint
    // appears as null. A client can therefore tell "not sent" from "none".
    if (with_blueprint) view["sceneBlueprint"] = stored_json(row, 15, nullptr);
    return view;
}

json Register::objects(bool with_blueprint) {
    json out = json::array();
    // created_at and id break ties, so objects that share a position come back in the same order
    // on each read.
    for (const auto& row : db_.query(std::string(kObjectSelect) + " ORDER BY o.position, o.created_at, o.id",
                                     {company_})) {
        out.push_back(object_view(row, with_blueprint));
    }
    return out;
}

std::optional<json> Register::object(const std::string& id) {
    const auto row = db_.query_one(std::string(kObjectSelect) + " AND o.id = ?", {company_, id});
    if (!row) return std::nullopt;
    // A single object comes without its blueprint; only the list can include it.
    return object_view(*row, false);
}

// A plain existence test, which spares the caller the counting subqueries of a full object read.
bool Register::has_object(const std::string& id) {
    return db_.query_one("SELECT 1 FROM objects WHERE company_id = ? AND id = ?", {company_, id}).has_value();
}

json Register::lifts(const std::optional<std::string>& object_id) {
    const std::string select = std::string("SELECT ") + kLiftColumns + " FROM lifts WHERE company_id = ?";
    json out = json::array();
    // The company-wide branch sorts by the object's position first. The object id comes next, so
    // lifts of two objects that share a position are not mixed together. Column names in
    // kLiftColumns have no table prefix, which works because lifts is the only table in the outer
    // FROM; a join to another table with an id column would make them ambiguous.
    const auto rows =
        object_id ? db_.query(select + " AND object_id = ? ORDER BY position, created_at, id", {company_, *object_id})
                  : db_.query(std::string("SELECT ") + kLiftColumns +
                                  " FROM lifts l WHERE l.company_id = ? ORDER BY "
                                  "(SELECT o.position FROM objects o WHERE o.id = l.object_id), l.object_id, "
                                  "l.position, l.created_at, l.id",
                              {company_});
    for (const auto& row : rows) out.push_back(lift_view(row));
    return out;
}

std::optional<json> Register::lift(const std::string& id) {
    const auto row = db_.query_one(std::string("SELECT ") + kLiftColumns + " FROM lifts WHERE company_id = ? AND id = ?",
                                   {company_, id});
    if (!row) return std::nullopt;
    return lift_view(*row);
}

// Doubles as a check that the lift belongs to the company.
std::optional<std::string> Register::lift_object(const std::string& lift_id) {
    const auto row =
        db_.query_one("SELECT object_id FROM lifts WHERE company_id = ? AND id = ?", {company_, lift_id});
    if (!row) return std::nullopt;
    return row->text(0);
}

// Decommissioned lifts are included, so room_lift_ids in the room routes accepts them for a room
// as well.
std::vector<std::string> Register::lift_ids(const std::string& object_id) {
    std::vector<std::string> ids;
    for (const auto& row : db_.query("SELECT id FROM lifts WHERE company_id = ? AND object_id = ? ORDER BY "
                                     "position, created_at, id",
                                     {company_, object_id})) {
        ids.push_back(row.text(0));
    }
    return ids;
}

json Register::key_sets_of(const std::string& room_id) {
    json out = json::array();
    // Sets in any state are listed, which keeps the length of this list in line with keySetsCount.
    for (const auto& row :
         db_.query(std::string(kKeySetSelect) + " AND k.room_id = ? ORDER BY k.created_at, k.id", {company_, room_id})) {
        out.push_back(key_set_view(row));
    }
    return out;
}

// Each call runs a query for the room's lifts, and another for key sets when they are wanted. A
// list of ten rooms therefore costs one query for the rooms plus ten for their lifts.
json Register::room_view(const store::Row& row, bool with_key_sets) {
    const std::string id = row.text(0);
    json lifts = json::array();
    json lift_ids = json::array();
    // machine_room_lifts has no company column, so the filter on lifts is what keeps another
    // company's lifts out of the view.
    for (const auto& lift : db_.query(std::string("SELECT ") + kLiftColumns +
                                          " FROM lifts WHERE company_id = ? AND id IN (SELECT lift_id FROM "
                                          "machine_room_lifts WHERE room_id = ?) ORDER BY position, created_at, id",
                                      {company_, id})) {
        // Both arrays are filled in the same pass, so an index in liftIds matches the same index
        // in lifts.
        lift_ids.push_back(lift.text(0));
        lifts.push_back(lift_view(lift));
    }
    json view = {{"id", id},
                 {"objectId", row.text(1)},
                 {"label", row.text(2)},
                 {"kind", row.text(3)},
                 {"entrance", optional_text(row, 4)},
                 {"floorLabel", optional_text(row, 5)},
                 {"addressOverride", optional_text(row, 6)},
                 {"note", optional_text(row, 7)},
                 {"photos", stored_json(row, 8, json::array())},
                 {"lifts", lifts},
                 {"liftIds", lift_ids},
                 {"address", room_address(row.optional_text(11), row.optional_text(6))},
                 {"keySetsCount", row.integer(12)},
                 {"createdAt", row.text(9)},
                 {"updatedAt", row.text(10)}};
    // keySetsCount is set either way, so a list without the sets can still show how many there
    // are.
    if (with_key_sets) view["keySets"] = key_sets_of(id);
    return view;
}

json Register::rooms(const std::string& object_id) {
    json out = json::array();
    for (const auto& row : db_.query(std::string(kRoomSelect) + " AND r.object_id = ? ORDER BY r.created_at, r.id",
                                     {company_, object_id})) {
        out.push_back(room_view(row, false));
    }
    return out;
}

std::optional<json> Register::room(const std::string& id) {
    const auto row = db_.query_one(std::string(kRoomSelect) + " AND r.id = ?", {company_, id});
    if (!row) return std::nullopt;
    return room_view(*row, true);
}

// The room routes use this both to prove that the room exists in the company and to learn which
// object's lifts it may take.
std::optional<std::string> Register::room_object(const std::string& room_id) {
    const auto row =
        db_.query_one("SELECT object_id FROM machine_rooms WHERE company_id = ? AND id = ?", {company_, room_id});
    if (!row) return std::nullopt;
    return row->text(0);
}

std::optional<json> Register::key_set(const std::string& id) {
    const auto row = db_.query_one(std::string(kKeySetSelect) + " AND k.id = ?", {company_, id});
    if (!row) return std::nullopt;
    return key_set_view(*row);
}

// Works in two passes: the first groups active mechanics by object, the second walks the company's
// objects and attaches the groups. Taking the order from the second query keeps the output in the
// company's order, however the ids were passed in.
json Register::assignments(const std::optional<std::vector<std::string>>& object_ids) {
    std::map<std::string, json> candidates;  // per object; the primary mechanic first
    // Only active members count: a mechanic who left the company is no longer anyone's mechanic.
    for (const auto& row : db_.query(
             "SELECT om.object_id, u.id, u.name FROM object_mechanics om "
             "JOIN users u ON u.id = om.user_id JOIN memberships m ON m.company_id = om.company_id "
             "AND m.user_id = om.user_id WHERE om.company_id = ? AND m.status = 'active' AND u.disabled = 0 "
             "ORDER BY om.is_primary DESC, u.name, u.id",
             {company_})) {
        // operator[] creates a null value for a new object id, and the next line turns it into an
        // array before the first mechanic is added. Rows arrive with the primary first and then by
        // name, and appending keeps that order.
        auto& list = candidates[row.text(0)];
        if (list.is_null()) list = json::array();
        list.push_back({{"id", row.integer(1)}, {"name", row.text(2)}});
    }
    // No list and an empty list differ: without a value each object is reported, while an empty
    // list reports none. Being a set, it also makes a repeated id harmless.
    std::optional<std::set<std::string>> wanted;
    if (object_ids) wanted.emplace(object_ids->begin(), object_ids->end());
    json out = json::array();
    for (const auto& row :
         db_.query("SELECT id FROM objects WHERE company_id = ? ORDER BY position, created_at, id", {company_})) {
        const std::string id = row.text(0);
        // Ids that are not objects of this company never come up in the loop, so they are left out
        // without an error.
        if (wanted && !wanted->count(id)) continue;
        const auto list = candidates.find(id);
        // An object with no active mechanic still gets a record, with a null mechanic and no
        // candidates.
        if (list == candidates.end()) {
            out.push_back({{"objectId", id}, {"mechanic", nullptr}, {"candidates", json::array()}});
        } else {
            // The front of the list is the primary mechanic if that person is active, otherwise
            // the first active one by name. The same person also stays in candidates.
            out.push_back({{"objectId", id}, {"mechanic", list->second.front()}, {"candidates", list->second}});
        }
    }
    return out;
}

}  // namespace velmo::objects
