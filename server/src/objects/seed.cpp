/*
 * Fills the register with demonstration data: objects and lifts for the company "demo", then
 * machine rooms, key sets, one public portal and pinned mechanics, and a single object for
 * "podem". seed_demo does this only when "demo" exists and has no objects yet, and runs it all in
 * one transaction. Objects and lifts go in first because the later rows need their generated ids.
 * Those ids are picked by index, so the order of the literal lists matters.
 */
#include "objects/seed.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "accounts/directory.h"
#include "common/clock.h"
#include "common/crypto.h"
#include "objects/portal.h"

namespace velmo::objects {

namespace {

// The text pointers may be null and are then stored as NULL. The two integers have no such form,
// so a 0 is stored as 0. The default on the last field lets an entry leave it out.
struct SeedLift {
    const char* location;
    const char* entrance;
    const char* model;
    const char* factory;
    const char* registration;
    const char* kind;
    int stops;
    int capacity;
    bool decommissioned = false;
};

// Unlike the lift texts, title and address must not be null, since they are turned into
// std::string directly. An empty title is allowed and is stored as an empty string, not as NULL.
struct SeedObject {
    const char* title;
    const char* address;
    double lat;
    double lon;
    int buildings;
    int entrances;
    std::vector<SeedLift> lifts;
};

// Building a std::string from a null pointer is undefined behaviour, so null is tested first. An
// empty text stays an empty string.
store::Value text_or_null(const char* text) { return text ? store::Value(std::string(text)) : store::Value(nullptr); }

// Inserts the objects in order; returns the ids of each object's lifts.
std::vector<std::vector<std::string>> insert_objects(store::Database& db, const std::string& company,
                                                     const std::vector<SeedObject>& objects,
                                                     std::vector<std::string>& object_ids) {
    // One timestamp serves the whole call, so all objects and lifts inserted by it share the same
    // created_at and updated_at.
    const std::string now = now_iso();
    // Taken out of service a little over a month ago, whenever the demo starts.
    const std::string decommissioned = iso_after_seconds(std::int64_t{-40} * 24 * 3600);
    // Runs parallel to object_ids: lift_ids[i] belongs to object_ids[i]. That holds only if the
    // caller passes object_ids in empty, because ids are appended to it.
    std::vector<std::vector<std::string>> lift_ids;
    std::int64_t position = 0;
    for (const auto& object : objects) {
        const std::string id = new_uuid();
        // Twelve columns but eleven bound values: geo_precision is the literal 0 in the middle of
        // the list. A new column has to be placed on the right side of it in both lists.
        db.execute(
            "INSERT INTO objects (id, company_id, title, address, buildings_count, entrances_count, lat, lon, "
            "geo_precision, position, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?)",
            {id, company, std::string(object.title), std::string(object.address), std::int64_t{object.buildings},
             std::int64_t{object.entrances}, object.lat, object.lon, position++, now, now});
        object_ids.push_back(id);
        std::vector<std::string> ids;
        // Restarts for each object, so lift positions run from 0 within their object, as the lift
        // routes number them, while object positions run across the whole list.
        std::int64_t lift_position = 0;
        for (const auto& lift : object.lifts) {
            const std::string lift_id = new_uuid();
            // decommissioned_at gets the date computed above only for a lift flagged as
            // decommissioned; for the others it is NULL.
            db.execute(
                "INSERT INTO lifts (id, company_id, object_id, location, entrance, model_name, factory_number, "
                "registration_number, kind, stops_count, capacity, decommissioned_at, position, created_at, "
                "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {lift_id, company, id, text_or_null(lift.location), text_or_null(lift.entrance),
                 text_or_null(lift.model), text_or_null(lift.factory), text_or_null(lift.registration),
                 text_or_null(lift.kind), std::int64_t{lift.stops}, std::int64_t{lift.capacity},
                 lift.decommissioned ? store::Value(decommissioned) : store::Value(nullptr), lift_position++, now,
                 now});
            ids.push_back(lift_id);
        }
        // Done for an object without lifts too. Its empty list keeps the later indexes in step
        // with object_ids.
        lift_ids.push_back(ids);
    }
    return lift_ids;
}

// Label and kind are required, while the other texts may be null. Note that clarification is
// stored in the address_override column. The object and the lifts have to be inserted before this
// is called, and the returned id is what insert_key_set needs.
std::string insert_room(store::Database& db, const std::string& company, const std::string& object_id,
                        const char* label, const char* kind, const char* entrance, const char* floor,
                        const char* clarification, const char* note, const std::vector<std::string>& lifts) {
    const std::string id = new_uuid();
    const std::string now = now_iso();
    db.execute(
        "INSERT INTO machine_rooms (id, company_id, object_id, label, kind, entrance, floor_label, address_override, "
        "note, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {id, company, object_id, std::string(label), std::string(kind), text_or_null(entrance), text_or_null(floor),
         text_or_null(clarification), text_or_null(note), now, now});
    // One link row per lift, so a room can serve several lifts; an empty list would create a room
    // with no links.
    for (const auto& lift : lifts) {
        db.execute("INSERT INTO machine_room_lifts (room_id, lift_id) VALUES (?, ?)", {id, lift});
    }
    return id;
}

// The list of what the keys open is stored as JSON text in one column: a single door becomes an
// array with one string. The parentheses in json(opens) matter, since braces could wrap the vector
// in a second array. None of the text arguments may be null.
void insert_key_set(store::Database& db, const std::string& company, const std::string& room_id, const char* label,
                    int keys, const std::vector<std::string>& opens, const char* storage, const char* state) {
    const std::string now = now_iso();
    db.execute(
        "INSERT INTO key_sets (id, company_id, room_id, label, keys_count, opens, storage, state, created_at, "
        "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {new_uuid(), company, room_id, std::string(label), std::int64_t{keys}, nlohmann::json(opens).dump(),
         std::string(storage), std::string(state), now, now});
}

// Without a user nothing is written, so a missing demo account leaves an object without that
// mechanic instead of stopping the seed.
void pin(store::Database& db, const std::string& company, const std::string& object_id,
         const std::optional<std::int64_t>& user_id, bool primary) {
    if (!user_id) return;
    db.execute(
        "INSERT INTO object_mechanics (company_id, object_id, user_id, is_primary, created_at) VALUES (?, ?, ?, ?, ?)",
        {company, object_id, *user_id, std::int64_t{primary ? 1 : 0}, now_iso()});
}

// Turns a login into an id. An unknown login gives an empty result, which pin accepts as it is.
std::optional<std::int64_t> user_id(accounts::Directory& directory, const char* email) {
    const auto user = directory.user_by_login(email);
    if (!user) return std::nullopt;
    return user->id;
}

void seed_demo_company(store::Database& db) {
    const std::string company = "demo";
    // The order is relied on below: object_ids[0] to [4] and lifts[1] are used by position.
    // Inserting or moving an entry shifts rooms, the portal and pinned mechanics to other objects;
    // adding at the end is harmless to them. Lift order inside the second entry matters in the
    // same way.
    const std::vector<SeedObject> objects{
        {"ЖК Солнечный",
         "г. Краснодар, ул. Красная, 176",
         45.05131,
         38.96972,
         2,
         4,
         {{"Корпус 1, подъезд 1", "1", "ЩЛЗ ПП-0411", "004512", "РН-12873", "passenger", 17, 400},
          {"Корпус 1, подъезд 2", "2", "ЩЛЗ ПП-0411", "004513", "РН-12874", "passenger", 17, 400},
          {"Корпус 2, подъезд 3", "3", "OTIS Gen2", "FN7730211", "РН-13002", "passenger", 12, 630},
          {"Корпус 2, подъезд 4", "4", "OTIS Gen2", "FN7730212", "РН-13003", "passenger", 12, 630}}},
        {"ЖК Морской",
         "г. Краснодар, ул. Кубанская Набережная, 37/12",
         45.02052,
         38.96271,
         1,
         6,
         {{"Подъезд 1", "1", "KONE MonoSpace 500", "50112301", "РН-20411", "passenger", 16, 630},
          {"Подъезд 2", "2", "KONE MonoSpace 500", "50112302", "РН-20412", "passenger", 16, 630},
          {"Подъезд 3", "3", "KONE MonoSpace 500", "50112303", "РН-20413", "passenger", 16, 630},
          {"Грузовой, подъезд 3", "3", "МЛМ ПГ-0621", "0091544", "РН-20420", "freight", 16, 1000},
          {"Подъезд 4", "4", "KONE MonoSpace 500", "50112304", "РН-20414", "passenger", 16, 630},
          {"Подъезд 5", "5", "KONE MonoSpace 500", "50112305", "РН-20415", "passenger", 16, 630},
          {"Подъезд 6", "6", "KONE MonoSpace 500", "50112306", "РН-20416", "passenger", 16, 630}}},
        // Taken over without a name: the catalogue shows it by its address.
        {"",
         "г. Краснодар, ул. Северная, 324",
         45.04618,
         38.98694,
         1,
         2,
         {{"Подъезд 1", "1", "МЛМ ПП-0401", "78342", "78342", "passenger", 9, 400},
          {"Подъезд 2", "2", "МЛМ ПП-0401", "78343", "РН-08811", "passenger", 9, 400}}},
        {"Бизнес-центр «Кубань»",
         "г. Краснодар, ул. Ставропольская, 75",
         45.02441,
         38.98102,
         1,
         1,
         {{"Центральный лифт", "1", "Schindler 3300", "S3300-118274", "РН-31550", "passenger", 7, 1000},
          {nullptr, nullptr, nullptr, "0007781", nullptr, nullptr, 7, 0}}},
        {"Дом на Рашпилевской",
         "г. Краснодар, ул. Рашпилевская, 32",
         45.02763,
         38.97168,
         1,
         3,
         {{"Подъезд 1", "1", "ЩЛЗ ПП-0611", "002233", "РН-05520", "passenger", 10, 630},
          {"Подъезд 2", "2", "ЩЛЗ ПП-0611", "002234", "РН-05521", "passenger", 10, 630},
          {"Подъезд 3", "3", "КМЗ П-0401", "19840077", "РН-01177", "passenger", 9, 320, true}}},
        {"ЖК Фестивальный",
         "г. Краснодар, ул. Тургенева, 138/6",
         45.05372,
         38.95518,
         2,
         2,
         {{"Левый лифт", "1", "OTIS Gen2", "FN8812004", "РН-14410", "passenger", 14, 400},
          {"Правый лифт", "1", "OTIS Gen2", "FN8812005", "РН-14411", "passenger", 14, 1000}}},
        // Under construction: accepted for service, lifts not handed over yet.
        {"Новостройка на Конгрессной", "г. Краснодар, ул. Конгрессная, 41", 45.08362, 38.98914, 1, 3, {}},
    };
    std::vector<std::string> object_ids;
    const auto lifts = insert_objects(db, company, objects, object_ids);

    // Index 1 is the second entry above, the one with seven lifts. These are references into the
    // vectors, so object_ids and lifts must not grow while they are in use.
    const std::string& sea = object_ids[1];
    const auto& sea_lifts = lifts[1];
    // Four lifts for three entrances: index 3 is the freight lift of entrance 3, which shares this
    // room with the passenger lifts at 0 to 2.
    const auto main_room =
        insert_room(db, company, sea, "Машинное помещение подъездов 1–3", "machine", "1", "Технический этаж",
                    "вход с кровли подъезда 1", "Выход на кровлю открывается тем же комплектом.",
                    {sea_lifts[0], sea_lifts[1], sea_lifts[2], sea_lifts[3]});
    insert_key_set(db, company, main_room, "Основной комплект", 2, {"Дверь машинного помещения", "Выход на кровлю"},
                   "Диспетчерская, шкаф № 2", "active");
    // Because of that freight lift, the lift of entrance 4 is at index 4, not 3.
    const auto block_room = insert_room(db, company, sea, "Блочное помещение подъезда 4", "block", "4", "17", nullptr,
                                        nullptr, {sea_lifts[4]});
    insert_key_set(db, company, block_room, "Запасной комплект", 1, {"Дверь блочного помещения"}, "Офис, сейф",
                   "lost");

    // Needs the lift row and its generated id, so it comes after insert_objects. The kind is the
    // same string the portal routes use for lifts.
    set_portal(db, company, "lift", sea_lifts[0], true);

    accounts::Directory directory(db);
    // Both lookups may come back empty when the accounts do not exist; the pins below then write
    // nothing for that user.
    const auto petrov = user_id(directory, "mechanic1@demo.velmo.test");
    const auto orlov = user_id(directory, "mechanic2@demo.velmo.test");
    // The second object gets two mechanics, of whom only the first is primary. The last two
    // objects get none.
    pin(db, company, object_ids[0], petrov, true);
    pin(db, company, object_ids[1], petrov, true);
    pin(db, company, object_ids[1], orlov, false);
    pin(db, company, object_ids[2], petrov, true);
    pin(db, company, object_ids[3], orlov, true);
    pin(db, company, object_ids[4], orlov, true);
}

// One object with one lift, which gives a second company its own rows in the same tables. The ids
// are needed only to satisfy insert_objects, as no rooms or pins follow.
void seed_second_company(store::Database& db) {
    std::vector<std::string> object_ids;
    insert_objects(db, "podem",
                   {{"Дом на Ленина",
                     "г. Ставрополь, ул. Ленина, 301",
                     45.04484,
                     41.96957,
                     1,
                     1,
                     {{"Подъезд 1", "1", "ЩЛЗ ПП-0411", "000915", "РН-40021", "passenger", 9, 400}}}},
                   object_ids);
}

}  // namespace

void seed_demo(store::Database& db) {
    accounts::Directory directory(db);
    // Objects are stored under a company id, so without the "demo" company there is nothing to
    // attach them to.
    if (!directory.company_name("demo")) return;
    // A single object of any origin is enough to stop here, so a restart does not add the data
    // twice and existing entries are left alone. The test also covers "podem", which is filled
    // only in the same run as "demo".
    if (db.query_one("SELECT 1 FROM objects WHERE company_id = 'demo' LIMIT 1")) return;
    // Everything is committed together. If half the data were kept after a failure, the check
    // above would find an object on the next start and the rest would not be added.
    auto tx = db.transaction();
    seed_demo_company(db);
    if (directory.company_name("podem")) seed_second_company(db);
    tx.commit();
}

}  // namespace velmo::objects
