// The register of objects and lifts through the API: company scoping, rights, adding lifts with the
// duplicate check, order, resident pages, machine rooms with their photos, repeats of creates.
#include <gtest/gtest.h>

#include <set>

#include "common/encoding.h"
#include "support/api.h"

using namespace velmo::test;
using nlohmann::json;

namespace {

// Signs in three roles of the demo company and, as other, the admin of a second company, anew for
// each test. The base class is constructed first, so client is ready when these members use it.
// The tests change the register and still count on the demo numbers, such as four lifts at ЖК
// Солнечный, so each has to start from unchanged demo data.
struct ObjectsTest : ApiTest {
    SignIn admin = sign_in(client, "admin@demo.velmo.test");
    SignIn dispatcher = sign_in(client, "dispatcher@demo.velmo.test");
    SignIn mechanic = sign_in(client, "mechanic1@demo.velmo.test");
    SignIn other = sign_in(client, "admin@podem.velmo.test");

    // For reads that must succeed. gtest's ASSERT macros cannot be used in a function that returns
    // a value, so a wrong status is recorded as a failure and the body is parsed all the same.
    json get_json(const std::string& path, const SignIn& who) {
        const auto res = client.get("/api/v1" + path, who.access);
        EXPECT_EQ(res.status, 200) << path << ": " << res.body;
        return res.json();
    }
    // Leaves the status to the caller, since many tests expect a refusal here.
    HttpResult send(const std::string& method, const std::string& path, const json& body, const SignIn& who,
                    const Headers& extra = {}) {
        return client.send_json(method, "/api/v1" + path, body, who.access, extra);
    }
    // Finds objects by title because their ids are not known to the tests. The first match wins,
    // and a missing title is recorded as a failure before an empty object is returned.
    json object_titled(const std::string& title) {
        for (const auto& object : get_json("/objects", dispatcher)) {
            if (object["title"] == title) return object;
        }
        ADD_FAILURE() << "no object " << title;
        return json::object();
    }
    // Keeps the order in which the server lists the lifts, so the tests can compare the result
    // directly to check ordering as well as membership.
    std::vector<std::string> lift_ids(const std::string& object_id) {
        std::vector<std::string> ids;
        for (const auto& lift : get_json("/objects/" + object_id + "/lifts", dispatcher)) ids.push_back(lift["id"]);
        return ids;
    }
    // Uploads as the given person and returns the file key, which lets a test hold a photo
    // belonging to either company. The file content is just the letters png, so the helper depends
    // on the upload accepting content that is not a real image.
    std::string upload(const SignIn& who) {
        const std::string body =
            "--b1\r\nContent-Disposition: form-data; name=\"file\"; filename=\"room.png\"\r\nContent-Type: "
            "image/png\r\n\r\npng\r\n--b1\r\nContent-Disposition: form-data; name=\"context\"\r\n\r\nobject\r\n--b1--\r\n";
        // The boundary in this header must match the --b1 lines in the body, otherwise the server
        // cannot separate the file from the context field.
        const auto res = client.request("POST", "/api/v1/upload", body,
                                        {{"Authorization", "Bearer " + who.access},
                                         {"Content-Type", "multipart/form-data; boundary=b1"}});
        EXPECT_EQ(res.status, 201) << res.body;
        return res.json()["fileKey"];
    }
};

}  // namespace

TEST_F(ObjectsTest, DemoRegisterHasTheCasesTheScreensShow) {
    const auto objects = get_json("/objects", dispatcher);
    ASSERT_GE(objects.size(), 6u);
    std::size_t lifts_total = 0;
    bool untitled = false, empty = false, large = false;
    for (const auto& object : objects) {
        // Added up over the objects and compared below with the length of /lifts, so the counter
        // on each object and the full list have to agree.
        lifts_total += object["liftsCount"].get<std::size_t>();
        untitled = untitled || object["title"] == "";
        empty = empty || object["liftsCount"] == 0;
        large = large || object["liftsCount"] >= 6;
        // The blueprint is left out of the list unless the request asks for it with include, as
        // the check after the loop does.
        EXPECT_FALSE(object.contains("sceneBlueprint"));
        EXPECT_TRUE(object["lat"].is_number());
    }
    EXPECT_TRUE(untitled && empty && large);
    EXPECT_GE(lifts_total, 18u);
    EXPECT_TRUE(get_json("/objects?include=sceneBlueprint", dispatcher)[0].contains("sceneBlueprint"));

    const auto lifts = get_json("/lifts", dispatcher);
    ASSERT_EQ(lifts.size(), lifts_total);
    int freight = 0, decommissioned = 0, bare = 0, same_numbers = 0, leading_zero = 0;
    for (const auto& lift : lifts) {
        // Each comparison adds 0 or 1, so the sums count the matching lifts.
        freight += lift["kind"] == "freight";
        decommissioned += !lift["decommissionedAt"].is_null();
        bare += lift["location"].is_null() && lift["modelName"].is_null();
        // The null check matters: two missing numbers would compare equal, and each lift without
        // numbers would be counted.
        same_numbers += !lift["factoryNumber"].is_null() && lift["factoryNumber"] == lift["registrationNumber"];
        // Factory numbers are text, so leading zeros survive. The type is checked first because
        // get<std::string>() throws on null.
        leading_zero += lift["factoryNumber"].is_string() && lift["factoryNumber"].get<std::string>().front() == '0';
        EXPECT_TRUE(lift["nextServiceDate"].is_null());
    }
    EXPECT_EQ(freight, 1);
    EXPECT_EQ(decommissioned, 1);
    EXPECT_EQ(bare, 1);
    EXPECT_EQ(same_numbers, 1);
    EXPECT_GE(leading_zero, 1);

    // The decommissioned lift counts as equipment but not as a lift in service.
    const auto old_house = object_titled("Дом на Рашпилевской");
    EXPECT_EQ(old_house["liftsCount"], 3);
    EXPECT_EQ(old_house["liftsOnlyCount"], 2);
    EXPECT_EQ(old_house["workingLiftsCount"], 2);

    // Pinned mechanics: names for the catalogue, one object with two candidates; nobody at the house
    // under construction nor at the one the plan leaves without a mechanic.
    const auto sea = object_titled("ЖК Морской");
    // Two ids are asked for and one row comes back: an id that matches no object is left out
    // instead of failing the request.
    const auto pins = get_json("/maintenance/assignment?objectIds=" + sea["id"].get<std::string>() + ",unknown", dispatcher);
    ASSERT_EQ(pins["objects"].size(), 1u);
    EXPECT_EQ(pins["objects"][0]["objectId"], sea["id"]);
    EXPECT_EQ(pins["objects"][0]["mechanic"]["name"], "Сергей Петров");
    EXPECT_EQ(pins["objects"][0]["candidates"].size(), 2u);
    int unpinned = 0;
    // Named before the loop on purpose. Looping straight over get_json(...)["objects"] would,
    // before C++23, leave a reference into a temporary that is already destroyed.
    const auto all_pins = get_json("/maintenance/assignment", dispatcher);
    for (const auto& row : all_pins["objects"]) unpinned += row["mechanic"].is_null();
    EXPECT_EQ(unpinned, 2);

    // Machine rooms of the big object: one active set of two keys, one lost set.
    const auto rooms = get_json("/objects/" + sea["id"].get<std::string>() + "/machine-rooms", dispatcher)["records"];
    ASSERT_EQ(rooms.size(), 2u);
    // A multiset ignores the order of the rooms but still notices a state that occurs once too
    // often.
    std::multiset<std::string> states;
    for (const auto& room : rooms) {
        // The list carries only the number of key sets. The sets themselves come with the single
        // room, which is fetched below.
        EXPECT_FALSE(room.contains("keySets"));
        EXPECT_EQ(room["keySetsCount"], 1);
        const auto full = get_json("/machine-rooms/" + room["id"].get<std::string>(), mechanic);
        // rfind with position 0 tests only the start of the text, so this means "begins with". The
        // room's address may go on after the object's.
        EXPECT_EQ(full["address"].get<std::string>().rfind("г. Краснодар, ул. Кубанская Набережная, 37/12", 0), 0u);
        for (const auto& set : full["keySets"]) {
            states.insert(set["state"]);
            if (set["state"] == "active") {
                EXPECT_EQ(set["keysCount"], 2);
            }
            EXPECT_TRUE(set["issue"].is_null());
        }
    }
    EXPECT_EQ(states, (std::multiset<std::string>{"active", "lost"}));

    // People of the company with their roles; the other company sees only its own.
    const auto people = get_json("/users", dispatcher);
    EXPECT_GE(people.size(), 6u);
    for (const auto& person : people) EXPECT_TRUE(person["availableRoles"].is_array());
    // Checks that a known person of the demo company is absent, whatever the other company's list
    // holds.
    for (const auto& person : get_json("/users", other)) EXPECT_NE(person["id"], dispatcher.user_id) << person;
    EXPECT_EQ(get_json("/objects", other).size(), 1u);
    EXPECT_EQ(get_json("/lifts", other).size(), 1u);
}

// The ids are real ones, read as the owner's dispatcher and then used by the other company's
// admin. The answer has to be 404 and not 403, since a 403 would confirm that the id exists.
TEST_F(ObjectsTest, AnotherCompanysRegisterIsNotFound) {
    const auto sea = object_titled("ЖК Морской");
    const std::string object = sea["id"];
    const std::string lift = lift_ids(object).front();
    const std::string room = get_json("/objects/" + object + "/machine-rooms", dispatcher)["records"][0]["id"];

    for (const auto& path : {"/objects/" + object, "/objects/" + object + "/lifts", "/objects/" + object + "/machine-rooms",
                             "/machine-rooms/" + room, "/lifts/" + lift + "/public-portal"}) {
        const auto res = client.get("/api/v1" + path, other.access);
        EXPECT_EQ(res.status, 404) << path;
        // The error text must not give away the object's title or, in the next check, its street.
        EXPECT_EQ(res.body.find("Морской"), std::string::npos) << path;
        EXPECT_EQ(res.body.find("Кубанская"), std::string::npos) << path;
    }
    // An id in the path gives 404, but a foreign id in a filter gives 200 with an empty list, the
    // same as a filter that matches nothing.
    EXPECT_EQ(get_json("/lifts?objectId=" + object, other), json::array());
    EXPECT_EQ(get_json("/maintenance/assignment?objectIds=" + object, other)["objects"], json::array());

    // Writes across the boundary change nothing.
    EXPECT_EQ(send("PATCH", "/lifts/" + lift, {{"location", "Чужой"}}, other).status, 404);
    EXPECT_EQ(send("DELETE", "/lifts/" + lift, json::object(), other).status, 404);
    // On the braces: {"location", "x"} is a name and value, one more pair of braces makes it an
    // object, and another makes the array that holds the object. With one level fewer, lifts would
    // be an object and not a list.
    EXPECT_EQ(send("POST", "/objects/" + object + "/lifts", {{"lifts", {{{"location", "x"}}}}}, other).status, 404);
    EXPECT_EQ(send("PUT", "/lifts/" + lift + "/public-portal", {{"enabled", true}}, other).status, 404);
    EXPECT_EQ(send("POST", "/objects/" + object + "/machine-rooms", {{"label", "x"}}, other).status, 404);
    EXPECT_EQ(send("PATCH", "/machine-rooms/" + room, {{"label", "x"}}, other).status, 404);
    // Read back as the owner, because a 404 alone does not prove that nothing was written. The
    // location is unchanged, and the count of 7 shows that neither the delete nor the add went
    // through.
    EXPECT_EQ(get_json("/objects/" + object + "/lifts", dispatcher)[0]["location"], "Подъезд 1");
    EXPECT_EQ(lift_ids(object).size(), 7u);
}

TEST_F(ObjectsTest, OnlyTheRightsHoldersChangeTheRegister) {
    const std::string object = object_titled("ЖК Фестивальный")["id"];
    const std::string lift = lift_ids(object).front();
    const std::string room_path = "/objects/" + object_titled("ЖК Морской")["id"].get<std::string>() + "/machine-rooms";
    const std::string room = get_json(room_path, dispatcher)["records"][0]["id"];
    struct Case {
        std::string method, path;
        json body;
    };
    // Each row uses existing ids of the callers' own company and a well-formed body, so a refusal
    // can come only from the missing right and not from a 404 or a 400. A new write to the
    // register belongs in this table.
    const std::vector<Case> writes{
        {"PATCH", "/lifts/" + lift, {{"location", "Изменен"}}},
        {"DELETE", "/lifts/" + lift, json::object()},
        {"POST", "/objects/" + object + "/lifts", {{"lifts", {{{"location", "Новый"}}}}}},
        {"PUT", "/objects/" + object + "/lifts/order", {{"ids", lift_ids(object)}}},
        {"PUT", "/lifts/" + lift + "/public-portal", {{"enabled", true}}},
        {"POST", room_path, {{"label", "Новое"}}},
        {"PATCH", "/machine-rooms/" + room, {{"label", "Новое"}}},
        {"POST", "/machine-rooms/" + room + "/key-sets", {{"label", "Новый"}}},
    };
    // Two people times eight writes, each of which must be refused with the same code.
    for (const auto* who : {&mechanic, &dispatcher}) {
        for (const auto& write : writes) {
            const auto res = send(write.method, write.path, write.body, *who);
            EXPECT_EQ(res.status, 403) << write.method << " " << write.path;
            EXPECT_EQ(res.json()["code"], "forbidden");
        }
    }
    // These would differ had a write slipped through: the location was patched, a lift was deleted
    // and another added, and the resident page was switched on. Reading as the mechanic also shows
    // that viewing needs none of these rights.
    EXPECT_EQ(get_json("/objects/" + object + "/lifts", mechanic)[0]["location"], "Левый лифт");
    EXPECT_EQ(lift_ids(object).size(), 2u);
    EXPECT_EQ(get_json("/lifts/" + lift + "/public-portal", mechanic)["enabled"], false);

    // The rights for completing anyone's works and inspections exist and the managers hold them.
    for (const auto& [who, holds] :
         {std::pair{&admin, true}, std::pair{&dispatcher, false}, std::pair{&mechanic, false}}) {
        const auto perms = get_json("/users/me/capabilities", *who)["perms"];
        for (const char* right : {"maintenance.complete.any", "inspection.complete.any"}) {
            // Comparing presence with holds covers both directions: the admin must have the right,
            // and the other two must not.
            EXPECT_EQ(std::find(perms.begin(), perms.end(), right) != perms.end(), holds) << right;
        }
    }
    // The fixture signs in no director, so this is done here, where the second manager role is
    // needed.
    const auto director = sign_in(client, "director@demo.velmo.test");
    const auto perms = get_json("/users/me/capabilities", director)["perms"];
    EXPECT_NE(std::find(perms.begin(), perms.end(), "maintenance.complete.any"), perms.end());
}

TEST_F(ObjectsTest, AddingLiftsKeepsOrderNumbersAndRefusesDuplicates) {
    const std::string object = object_titled("ЖК Фестивальный")["id"];
    const auto before = lift_ids(object);

    const auto added = send("POST", "/objects/" + object + "/lifts",
                            {{"lifts",
                              {{{"location", " Подъезд 2 "}, {"factoryNumber", "000123"}, {"kind", "freight"}, {"stopsCount", 9}},
                               {{"location", "Подъезд 3"}, {"factoryNumber", "000124"}, {"registrationNumber", ""}},
                               {{"modelName", "OTIS Gen2"}, {"capacity", 630}, {"entrance", "2А"}}}}},
                            admin);
    // The request mixes the cases to normalise: spaces around a location, numbers with leading
    // zeros, an empty registration number, and a lift without a location.
    ASSERT_EQ(added.status, 201) << added.body;
    const auto created = added.json();
    ASSERT_EQ(created.size(), 3u);
    EXPECT_EQ(created[0]["location"], "Подъезд 2");
    EXPECT_EQ(created[0]["factoryNumber"], "000123");
    EXPECT_EQ(created[0]["kind"], "freight");
    EXPECT_EQ(created[0]["stopsCount"], 9);
    EXPECT_EQ(created[1]["factoryNumber"], "000124");
    // An empty string is stored as null, so there is one way to say that a number is missing.
    EXPECT_TRUE(created[1]["registrationNumber"].is_null());
    EXPECT_TRUE(created[2]["location"].is_null());
    EXPECT_EQ(created[2]["entrance"], "2А");
    // New lifts go to the end in the order of the request, so the expected list is the old one
    // followed by the created ids.
    auto expected = before;
    for (const auto& lift : created) expected.push_back(lift["id"]);
    EXPECT_EQ(lift_ids(object), expected);

    // Numbers already in service elsewhere (compared without spaces and case) and numbers repeated within
    // the request are named by their position; nothing is added.
    const auto duplicate = send("POST", "/objects/" + object + "/lifts",
                                {{"lifts",
                                  {{{"factoryNumber", "0045 12"}},
                                   {{"factoryNumber", "777001"}},
                                   {{"registrationNumber", "777001"}},
                                   {{"registrationNumber", "рн-12873"}},
                                   {{"factoryNumber", "19840077"}}}}},
                                admin);
    // Of the five entries three are reported. Index 0 matches 004512 once the space is removed.
    // Index 2 repeats the 777001 of index 1, even though one is a factory number and the other a
    // registration number. Index 3 matches when case is ignored.
    ASSERT_EQ(duplicate.status, 409) << duplicate.body;
    const auto body = duplicate.json();
    EXPECT_EQ(body["code"], "duplicate_lift");
    EXPECT_FALSE(body["message"].get<std::string>().empty());
    const auto& duplicates = body["data"]["duplicates"];
    ASSERT_EQ(duplicates.size(), 3u) << body;
    // The number is returned as it was typed, with its space, so the user recognises it.
    EXPECT_EQ(duplicates[0], json({{"index", 0}, {"number", "0045 12"}, {"existingObjectTitle", "ЖК Солнечный"}}));
    // Comparing the whole entry also proves that no object title is given when the clash lies
    // within the request itself.
    EXPECT_EQ(duplicates[1], json({{"index", 2}, {"number", "777001"}}));
    EXPECT_EQ(duplicates[2]["index"], 3);
    EXPECT_EQ(duplicates[2]["existingObjectTitle"], "ЖК Солнечный");
    // The entries at index 1 and 4 were not reported, yet they were not added either: one
    // duplicate holds back the whole request.
    EXPECT_EQ(lift_ids(object).size(), expected.size());

    // Confirmed by the user: added all the same.
    const auto confirmed = send("POST", "/objects/" + object + "/lifts",
                                {{"lifts", {{{"factoryNumber", "004512"}}}}, {"allowDuplicate", true}}, admin);
    ASSERT_EQ(confirmed.status, 201) << confirmed.body;
    EXPECT_EQ(confirmed.json()[0]["factoryNumber"], "004512");

    // Broken input is refused whole.
    for (const auto& bad : {json{{"lifts", json::array()}}, json{{"lifts", {{{"stopsCount", -1}}}}},
                            json{{"lifts", {{{"kind", "escalator"}}}}}, json{{"lifts", {{{"factoryNumber", 123}}}}},
                            json{{"lifts", json::array({json::object(), "x"})}}}) {
        const auto res = send("POST", "/objects/" + object + "/lifts", bad, admin);
        // In turn: an empty list, a negative count, an unknown kind, a number where text is
        // needed, and a valid entry next to one that is not an object.
        EXPECT_EQ(res.status, 400) << bad;
    }
    // The one extra lift is the confirmed duplicate. In particular, the valid entry of the last
    // broken request was not kept.
    EXPECT_EQ(lift_ids(object).size(), expected.size() + 1);
}

TEST_F(ObjectsTest, EditOrderAndDeleteLifts) {
    const std::string object = object_titled("ЖК Солнечный")["id"];
    auto ids = lift_ids(object);
    // Stops here on another count, since the steps below index into ids and expect exactly four
    // lifts.
    ASSERT_EQ(ids.size(), 4u);

    // An empty string and null both clear a field, while a field that is not sent keeps its value.
    // The location, absent from this body, shows the difference.
    const auto patched = send("PATCH", "/lifts/" + ids[0],
                              {{"factoryNumber", "00099"}, {"modelName", ""}, {"kind", nullptr}, {"capacity", 1000}}, admin);
    ASSERT_EQ(patched.status, 200) << patched.body;
    EXPECT_EQ(patched.json()["factoryNumber"], "00099");
    EXPECT_TRUE(patched.json()["modelName"].is_null());
    EXPECT_TRUE(patched.json()["kind"].is_null());
    EXPECT_EQ(patched.json()["capacity"], 1000);
    EXPECT_EQ(patched.json()["location"], "Корпус 1, подъезд 1");  // untouched fields stay

    // From here on ids holds the new order. The later checks and the delete build on it, so ids[0]
    // is the lift that used to be second.
    std::swap(ids[0], ids[1]);
    EXPECT_EQ(send("PUT", "/objects/" + object + "/lifts/order", {{"ids", ids}}, admin).status, 204);
    EXPECT_EQ(lift_ids(object), ids);
    auto partial = ids;
    partial.pop_back();
    auto repeated = ids;
    // Still four ids, but the first one replaces the last. A check of the length alone would let
    // this pass and lose a lift from the order.
    repeated.back() = repeated.front();
    for (const auto& bad : {partial, repeated}) {
        const auto res = send("PUT", "/objects/" + object + "/lifts/order", {{"ids", bad}}, admin);
        EXPECT_EQ(res.status, 400);
        EXPECT_EQ(res.json()["code"], "objects/order_mismatch");
    }
    // The refused orders changed nothing, not even in part.
    EXPECT_EQ(lift_ids(object), ids);

    EXPECT_EQ(send("DELETE", "/lifts/" + ids[0], json::object(), admin).status, 204);
    // A second delete finds nothing and says so, so a caller that repeats a delete has to expect
    // 404.
    EXPECT_EQ(send("DELETE", "/lifts/" + ids[0], json::object(), admin).status, 404);
    ids.erase(ids.begin());
    // The remaining lifts keep their relative order when the first one is removed.
    EXPECT_EQ(lift_ids(object), ids);
    EXPECT_EQ(object_titled("ЖК Солнечный")["liftsCount"], 3);
}

TEST_F(ObjectsTest, ResidentPagesHaveUnguessableTokensThatSurviveSwitchingOff) {
    const std::string object = object_titled("ЖК Фестивальный")["id"];
    const std::string lift = lift_ids(object).front();
    // Lift pages and object pages follow the same rules, so both paths run through the same steps.
    for (const auto& path : {"/lifts/" + lift + "/public-portal", "/objects/" + object + "/public-portal"}) {
        const auto initial = get_json(path, dispatcher);
        EXPECT_EQ(initial["enabled"], false);
        // No token exists until the page is first switched on.
        EXPECT_TRUE(initial["token"].is_null());

        const auto on = send("PUT", path, {{"enabled", true}}, admin);
        ASSERT_EQ(on.status, 200) << on.body;
        const std::string token = on.json()["token"];
        const auto raw = velmo::base64url_decode(token);
        ASSERT_TRUE(raw.has_value()) << token;
        // Measured on the decoded bytes, because base64url text holds only six bits per character.
        // At least 16 bytes are needed for 128 bits.
        EXPECT_GE(raw->size() * 8, 128u);
        // Compared whole, so the answer holds these two fields and nothing else.
        EXPECT_EQ(get_json(path, dispatcher), json({{"enabled", true}, {"token", token}}));

        EXPECT_EQ(send("PUT", path, {{"enabled", false}}, admin).json()["enabled"], false);
        const auto again = send("PUT", path, {{"enabled", true}}, admin).json();
        // The token outlives switching off, so a link already given to residents works again once
        // the page is back on.
        EXPECT_EQ(again["token"], token);
        // Only a real boolean is taken. Text is refused, not read as true.
        EXPECT_EQ(send("PUT", path, {{"enabled", "yes"}}, admin).status, 400);
    }
    // Each page has its own token.
    EXPECT_NE(get_json("/lifts/" + lift + "/public-portal", admin)["token"],
              get_json("/objects/" + object + "/public-portal", admin)["token"]);
}

TEST_F(ObjectsTest, MachineRoomsTakeOnlyTheCompanysOwnPhotosAndLifts) {
    const std::string object = object_titled("ЖК Фестивальный")["id"];
    const auto lifts = lift_ids(object);
    // This lift belongs to the same company but to another object, unlike the foreign photo below,
    // which belongs to the other company. A room takes lifts only from its own object.
    const std::string foreign_lift = lift_ids(object_titled("ЖК Солнечный")["id"]).front();
    const std::string own_photo = upload(admin);
    const std::string foreign_photo = upload(other);
    const std::string rooms = "/objects/" + object + "/machine-rooms";

    // Two spaces count as no name, so the label is trimmed before it is checked.
    const auto unnamed = send("POST", rooms, {{"label", "  "}}, admin);
    EXPECT_EQ(unnamed.status, 400);
    EXPECT_EQ(unnamed.json()["message"], "Укажите название помещения.");
    const auto foreign = send("POST", rooms, {{"label", "Машинное"}, {"photos", {foreign_photo}}}, admin);
    EXPECT_EQ(foreign.status, 400);
    EXPECT_EQ(foreign.json()["code"], "objects/unknown_file");
    EXPECT_EQ(send("POST", rooms, {{"label", "Машинное"}, {"kind", "attic"}}, admin).status, 400);
    // None of the three refused creates left a room behind.
    EXPECT_EQ(get_json(rooms, dispatcher)["records"], json::array());

    const auto created = send("POST", rooms,
                              {{"label", "Машинное"}, {"kind", "block"}, {"floorLabel", "14"}, {"addressOverride", "корпус 2"},
                               {"photos", {"/api/v1/files/" + own_photo}}},
                              admin);
    ASSERT_EQ(created.status, 201) << created.body;
    const auto room = created.json();
    const std::string id = room["id"];
    // The photo was sent as a file path and is stored as the bare key, so both forms name the same
    // file.
    EXPECT_EQ(room["photos"], json::array({own_photo}));
    // The override does not replace the object's address but is added after it, separated by a
    // comma.
    EXPECT_EQ(room["address"], "г. Краснодар, ул. Тургенева, 138/6, корпус 2");
    EXPECT_EQ(room["keySets"], json::array());

    EXPECT_EQ(send("PUT", "/machine-rooms/" + id + "/lifts", {{"liftIds", {foreign_lift}}}, admin).status, 400);
    // The lifts are sent as second, first, second. The repeat is dropped, and the room later lists
    // them as first, second, so the order sent here is not kept.
    EXPECT_EQ(send("PUT", "/machine-rooms/" + id + "/lifts", {{"liftIds", {lifts[1], lifts[0], lifts[1]}}}, admin).status, 204);
    EXPECT_EQ(send("PATCH", "/machine-rooms/" + id, {{"photos", {foreign_photo}}}, admin).status, 400);
    const auto renamed = send("PATCH", "/machine-rooms/" + id, {{"label", "Машинное помещение"}, {"note", "Вход со двора"}}, admin);
    ASSERT_EQ(renamed.status, 200) << renamed.body;
    // The rename did not mention photos, so they stay. This also shows that the refused patch
    // before it did not touch them.
    EXPECT_EQ(renamed.json()["photos"], json::array({own_photo}));
    EXPECT_EQ(renamed.json()["liftIds"], json::array({lifts[0], lifts[1]}));
    EXPECT_EQ(send("PATCH", "/machine-rooms/" + id, {{"label", ""}}, admin).status, 400);

    // No count or state is sent, so the defaults apply: one key, active. In opens the spaces
    // around an entry are trimmed and empty entries dropped, which turns three entries into two.
    const auto set = send("POST", "/machine-rooms/" + id + "/key-sets",
                          {{"label", "Комплект 1"}, {"opens", {" Дверь ", "", "Люк"}}, {"storage", "Диспетчерская"}}, admin);
    ASSERT_EQ(set.status, 201) << set.body;
    EXPECT_EQ(set.json()["keysCount"], 1);
    EXPECT_EQ(set.json()["state"], "active");
    EXPECT_EQ(set.json()["opens"], json::array({"Дверь", "Люк"}));
    const std::string set_id = set.json()["id"];
    EXPECT_EQ(send("PATCH", "/key-sets/" + set_id, {{"state", "retired"}, {"keysCount", 3}}, admin).json()["state"], "retired");
    EXPECT_EQ(send("PATCH", "/key-sets/" + set_id, {{"keysCount", 0}}, admin).status, 400);
    EXPECT_EQ(send("POST", "/machine-rooms/" + id + "/key-sets", {{"label", ""}}, admin).json()["message"],
              "Укажите название комплекта.");
    // Still 3 from the accepted patch, so the refused count of 0 left no trace.
    EXPECT_EQ(get_json("/key-sets/" + set_id, dispatcher)["keysCount"], 3);
    EXPECT_EQ(client.get("/api/v1/key-sets/" + set_id, other.access).status, 404);
    // The retired set still counts, and the one refused for its empty label was not added.
    EXPECT_EQ(get_json(rooms, dispatcher)["records"][0]["keySetsCount"], 1);

    // Deleting a lift takes it out of its room.
    EXPECT_EQ(send("DELETE", "/lifts/" + lifts[0], json::object(), admin).status, 204);
    // The room kept both lifts until the delete. Only the deleted one disappears, and the other
    // stays assigned.
    EXPECT_EQ(get_json("/machine-rooms/" + id, dispatcher)["liftIds"], json::array({lifts[1]}));
}

TEST_F(ObjectsTest, RepeatedCreatesWithOneKeyCreateOnce) {
    const std::string object = object_titled("Новостройка на Конгрессной")["id"];
    // Sends one create twice with the same key and returns the first answer, so that a caller can
    // go on with the new id.
    const auto count_after = [&](const std::string& method, const std::string& path, const json& body,
                                 const std::string& key) {
        const Headers header{{"Idempotency-Key", key}};
        const auto first = send(method, path, body, admin, header);
        const auto second = send(method, path, body, admin, header);
        EXPECT_EQ(first.status, 201) << first.body;
        // The repeat must look exactly like the first answer, with the same status and body, so a
        // client that lost the first one can carry on. Only the header tells that it is a replay.
        EXPECT_EQ(second.status, first.status);
        EXPECT_EQ(second.body, first.body);
        EXPECT_EQ(second.header("idempotent-replayed"), "true");
        return first.json();
    };
    count_after("POST", "/objects/" + object + "/lifts", {{"lifts", {{{"location", "Подъезд 1"}}}}},
                "5b0f8a52-8f0e-4a53-9c59-2a6b1c0e0001");
    // The object starts without lifts, so a single one shows that the second request created
    // nothing.
    EXPECT_EQ(lift_ids(object).size(), 1u);
    const auto room = count_after("POST", "/objects/" + object + "/machine-rooms", {{"label", "Щитовая"}},
                                  "5b0f8a52-8f0e-4a53-9c59-2a6b1c0e0002");
    EXPECT_EQ(get_json("/objects/" + object + "/machine-rooms", admin)["records"].size(), 1u);
    // Each create has a key of its own, since the key stands for one particular request. The
    // room's id comes from the answer returned above.
    count_after("POST", "/machine-rooms/" + room["id"].get<std::string>() + "/key-sets", {{"label", "Основной"}},
                "5b0f8a52-8f0e-4a53-9c59-2a6b1c0e0003");
    // Counted on the room itself: equal answers alone would not rule out a second stored key set.
    EXPECT_EQ(get_json("/machine-rooms/" + room["id"].get<std::string>(), admin)["keySets"].size(), 1u);
}
