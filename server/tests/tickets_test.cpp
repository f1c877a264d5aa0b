// Tickets through the API: the demo seed, the sync cursor, creation with the client's id, stale
// changes, the rights of each role, attachments, live announcements, the lift they hold.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "common/clock.h"
#include "support/api.h"

using namespace velmo::test;
using nlohmann::json;

namespace {

// Several tests create a ticket with this id and count it as new, which holds only while they do
// not share server data.
const std::string kNewId = "5f0c3a52-7d7e-4b8e-9a51-0d6b2f1c9e01";

// Signs in seven people before each test body runs. The base class is built first, so its client
// is ready for these initialisers. Six accounts belong to the demo company; `other` administrates
// a second company and serves to check that nothing crosses between the two. The tokens are issued
// at the server's time of that moment, so a test that moves the clock far ahead has to sign in
// again.
struct TicketsTest : ApiTest {
    SignIn admin = sign_in(client, "admin@demo.velmo.test");
    SignIn director = sign_in(client, "director@demo.velmo.test");
    SignIn dispatcher = sign_in(client, "dispatcher@demo.velmo.test");
    SignIn mechanic1 = sign_in(client, "mechanic1@demo.velmo.test");
    SignIn mechanic2 = sign_in(client, "mechanic2@demo.velmo.test");
    SignIn uk = sign_in(client, "uk@demo.velmo.test");
    SignIn other = sign_in(client, "admin@podem.velmo.test");

    // Returns the answer unjudged, so tests can expect refusals through it; get_json and patch add
    // a status check of their own.
    HttpResult call(const std::string& method, const std::string& path, const json& body, const SignIn& who,
                    const Headers& extra = {}) {
        return client.send_json(method, "/api/v1" + path, body, who.access, extra);
    }
    // A wrong status marks the test failed but does not stop it, because the fatal ASSERT macros
    // need a function that returns void. The body is parsed in either case.
    json get_json(const std::string& path, const SignIn& who) {
        const auto res = client.get("/api/v1" + path, who.access);
        EXPECT_EQ(res.status, 200) << path << ": " << res.body;
        return res.json();
    }
    // An empty `since` asks for a full sync and a limit of 0 is left out of the request. With
    // since "c" and limit 10 the path ends in "?since=c&limit=10"; with the limit alone, in
    // "?limit=10". The cursor goes in unescaped, so it must consist of characters that may stand
    // in a query.
    json sync(const SignIn& who, const std::string& since = "", int limit = 0) {
        std::string path = "/tickets/sync";
        std::string sep = "?";
        if (!since.empty()) {
            path += sep + "since=" + since;
            sep = "&";
        }
        if (limit > 0) path += sep + "limit=" + std::to_string(limit);
        return get_json(path, who);
    }
    // A set hides order and repeats. Tests that look for repeated tickets therefore count entries
    // or check the result of each insert.
    static std::set<std::string> ids(const json& tickets) {
        std::set<std::string> out;
        for (const auto& t : tickets) out.insert(t["id"].get<std::string>());
        return out;
    }
    // Returns a copy, so the ticket found keeps the values it had when the list was read, even
    // after later changes; tests use such copies as stale versions. When nothing matches, the test
    // is marked failed and goes on with an empty object.
    json first(const json& tickets, const std::function<bool(const json&)>& match) {
        for (const auto& t : tickets) {
            if (match(t)) return t;
        }
        ADD_FAILURE() << "no such ticket";
        return json::object();
    }
    // Asks for the lifts of one object after another until some object has one, so the result
    // depends on what this person may see. The title is kept so that a test can compare it with
    // the name stored on the ticket.
    json object_with_lift(const SignIn& who) {
        for (const auto& object : get_json("/objects", who)) {
            const auto lifts = get_json("/objects/" + object["id"].get<std::string>() + "/lifts", who);
            if (!lifts.empty()) return {{"objectId", object["id"]}, {"liftId", lifts[0]["id"]}, {"title", object["title"]}};
        }
        ADD_FAILURE() << "no object with lifts";
        return json::object();
    }
    // A valid body with loose ends on purpose: an object name unlike the register's, spaces around
    // the description and no event time for a stopped lift. The creation test checks what the
    // server makes of each. The mechanic is null, so a caller without the right to assign can send
    // it too.
    json creation(const json& place, const std::string& id) {
        return {{"id", id}, {"objectId", place["objectId"]}, {"objectName", "как видит клиент"}, {"liftId", place["liftId"]},
                {"description", "  Лифт стоит на 2 этаже.  "}, {"ticketType", "stopped"},
                {"assignedMechanicId", nullptr}, {"eventTime", nullptr}};
    }
    // Checks the status against `expected` and returns the parsed answer, or a null value when the
    // body is empty, which would not parse as JSON.
    json patch(const std::string& id, const json& body, const SignIn& who, int expected = 200) {
        const auto res = call("PATCH", "/tickets/" + id, body, who);
        EXPECT_EQ(res.status, expected) << id << " " << body.dump() << ": " << res.body;
        return res.body.empty() ? json() : res.json();
    }
    // Sends a hand-written multipart form and returns the key of the stored file. The boundary b1
    // in the header must match the separators in the body, and the blank line after the part
    // headers is what starts the content. The file content is just the three letters png.
    std::string upload(const SignIn& who) {
        const std::string body =
            "--b1\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.png\"\r\nContent-Type: "
            "image/png\r\n\r\npng\r\n--b1\r\nContent-Disposition: form-data; name=\"context\"\r\n\r\nticket\r\n--b1--\r\n";
        const auto res = client.request("POST", "/api/v1/upload", body,
                                        {{"Authorization", "Bearer " + who.access},
                                         {"Content-Type", "multipart/form-data; boundary=b1"}});
        EXPECT_EQ(res.status, 201) << res.body;
        return res.json()["fileKey"];
    }
    // The API gives user ids as strings, so a comparison with the number from the sign-in would be
    // false.
    std::string user_id(const SignIn& who) { return std::to_string(who.user_id); }
};

}  // namespace

// One pass over the tickets collects sets and flags, and the checks follow after the loop, because
// it does not matter which seeded ticket shows a given trait. Other tests pick their tickets from
// this seed by status, mechanic and creator, so dropping a trait here can break them.
TEST_F(TicketsTest, DemoSeedCoversTheKindsStagesAndProposedQueue) {
    const auto all = sync(dispatcher)["tickets"];
    const auto proposed = get_json("/tickets/proposed", dispatcher);
    // The sync leaves proposed tickets out, so the size of the seed is the sum of both lists.
    EXPECT_GE(all.size() + proposed.size(), 60u);
    EXPECT_LE(all.size() + proposed.size(), 80u);

    std::set<std::string> kinds, statuses, sources, titles;
    std::set<std::pair<std::string, std::string>> stages;  // (mechanic, stage) of tickets in work
    bool stuck_today = false, completed_incident_with_times = false, photos = false, auto_archived = false;
    bool by_uk = false, by_mechanic = false, hold = false;
    for (const auto& t : all) {
        kinds.insert(t["ticketType"]);
        statuses.insert(t["status"]);
        sources.insert(t["source"]);
        for (const auto& e : t["timeline"]) titles.insert(e["title"]);
        // Both values are read as strings, so a ticket in progress with a null mechanic would
        // throw here and end the test.
        if (t["status"] == "in_progress") {
            stages.insert({t["assignedMechanicId"].get<std::string>(), t["fieldStage"].get<std::string>()});
        }
        stuck_today = stuck_today || (t["ticketType"] == "stuck" && t["status"] == "new" && t["assignedMechanicId"].is_null());
        completed_incident_with_times = completed_incident_with_times ||
                                        (t["status"] == "completed" && t["ticketType"] == "stuck" &&
                                         t["eventTime"].is_string() && t["resolutionTime"].is_string());
        photos = photos || !t["completionReportMediaUrls"].empty();
        for (const auto& e : t["timeline"]) auto_archived = auto_archived || e["title"] == "Auto-archived in 24 hours";
        by_uk = by_uk || t["creatorId"] == user_id(uk);
        by_mechanic = by_mechanic || t["creatorId"] == user_id(mechanic1);
        // The report is missing from a ticket that has none, so it is read with a default instead
        // of by index.
        hold = hold || (t["status"] == "waiting" &&
                        t.value("completionReport", "").find("Работы приостановлены — ") != std::string::npos);
        // The times are compared as text, which agrees with time order as long as they share one
        // fixed-width form.
        EXPECT_TRUE(t["createdAt"] <= t["updatedAt"]) << t["id"];
    }
    for (const char* kind : {"emergency", "stopped", "stuck", "intercom", "repair", "repair_emergency", "pto",
                             "dispatch_control", "qr_code", "maintenance"}) {
        EXPECT_TRUE(kinds.contains(kind)) << kind;
    }
    // Kinds may go beyond the list above, but the statuses must be exactly these five. "proposed"
    // would fail here, as it belongs to the other queue.
    EXPECT_EQ(statuses, (std::set<std::string>{"new", "in_progress", "waiting", "completed", "archived"}));
    // Two mechanics by three stages: six pairs have to be present, so each of the two has work at
    // each stage.
    for (const auto& who : {user_id(mechanic1), user_id(mechanic2)}) {
        for (const char* stage : {"accepted", "enRoute", "onSite"}) EXPECT_TRUE(stages.contains({who, stage})) << stage;
    }
    EXPECT_TRUE(titles.contains("In progress") && titles.contains("В работе"));
    EXPECT_TRUE(stuck_today && completed_incident_with_times && photos && auto_archived && by_uk && by_mechanic && hold);

    std::set<std::string> proposed_sources;
    for (const auto& t : proposed) {
        EXPECT_EQ(t["status"], "proposed");
        proposed_sources.insert(t["source"]);
        // A resident's message names no object, so its ticket has none until someone sets it,
        // while a QR code ticket arrives with its object. The approval test picks its ticket by
        // that null.
        if (t["source"] == "resident_bot") {
            EXPECT_TRUE(t["objectId"].is_null());
        }
        if (t["source"] == "qr_code") {
            EXPECT_TRUE(t["objectId"].is_string());
        }
    }
    EXPECT_EQ(proposed_sources, (std::set<std::string>{"resident_bot", "qr_code", "call_transcription"}));

    // Seeded attachments are stored files of the company.
    const auto with_media = first(all, [](const json& t) { return !t["completionReportMediaUrls"].empty(); });
    const auto file = client.get("/api/v1/files/" + with_media["completionReportMediaUrls"][0].get<std::string>(),
                                 dispatcher.access);
    EXPECT_EQ(file.status, 200);
    // A PNG file begins with the byte 0x89, so its letters start at offset 1.
    EXPECT_EQ(file.body.substr(1, 3), "PNG");

    const auto second = sync(other)["tickets"];
    EXPECT_GE(second.size(), 1u);
    EXPECT_LE(second.size(), 2u);
    // The size of ids(all) stands on both sides, so this holds exactly when the second company's
    // list repeats no id.
    EXPECT_TRUE(ids(second).size() + ids(all).size() == ids(all).size() + second.size());
    for (const auto& t : second) EXPECT_FALSE(ids(all).contains(t["id"]));
}

// Follows one cursor through a quiet period, two single changes and a batch, then reads the whole
// list again in pages. The steps build on each other: each sync starts from the serverTime of an
// earlier answer.
TEST_F(TicketsTest, SyncCursorReturnsOnlyWhatChangedAndPagesWithoutGapsOrRepeats) {
    const auto start = sync(dispatcher);
    EXPECT_FALSE(start["truncated"]);
    EXPECT_TRUE(start["deletedIds"].empty());
    const std::string cursor = start["serverTime"];

    // With nothing changed the cursor must come back identical. It marks a position in the changes
    // and does not move with the clock, despite the name serverTime.
    const auto quiet = sync(dispatcher, cursor);
    EXPECT_TRUE(quiet["tickets"].empty());
    EXPECT_EQ(quiet["serverTime"], cursor);

    const auto created = call("POST", "/tickets", creation(object_with_lift(dispatcher), kNewId), dispatcher);
    ASSERT_EQ(created.status, 201) << created.body;
    const auto waiting = first(start["tickets"], [](const json& t) { return t["status"] == "waiting"; });
    patch(waiting["id"], {{"description", "Уточнено: ремень привода дверей."}}, dispatcher);
    const auto changed = sync(dispatcher, cursor);
    // One created and one edited ticket: a change to an existing ticket has to reach the client in
    // the same way as a new one.
    EXPECT_EQ(ids(changed["tickets"]), (std::set<std::string>{kNewId, waiting["id"]}));
    EXPECT_NE(changed["serverTime"], cursor);
    EXPECT_TRUE(sync(dispatcher, changed["serverTime"])["tickets"].empty());

    // 25 more in one go, read in pages of 10.
    ASSERT_EQ(client.send_json("POST", "/api/v1/_test/tickets/generate", {{"company", "demo"}, {"count", 25}}).status, 200);
    // Starting after the two changes above leaves just the 25 generated tickets to read.
    std::string since = changed["serverTime"];
    std::vector<std::string> seen;
    std::vector<bool> truncated;
    // Pages of 10 out of 25 hold 10, 10 and 5 tickets, so truncated is true, true, false. The
    // bound of 5 ends the loop even if a cursor fails to move on.
    for (int page = 0; page < 5; ++page) {
        const auto answer = sync(dispatcher, since, 10);
        for (const auto& t : answer["tickets"]) seen.push_back(t["id"]);
        truncated.push_back(answer["truncated"]);
        since = answer["serverTime"];
        if (!answer["truncated"]) break;
    }
    EXPECT_EQ(truncated, (std::vector<bool>{true, true, false}));
    // The list and the set made from it must both have 25 entries: a lost ticket lowers the first
    // count, and a repeated one makes the two differ.
    EXPECT_EQ(seen.size(), 25u);
    EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), 25u);

    // A full sync in pages gives the same set as in one answer.
    std::set<std::string> paged;
    // An empty cursor starts a full sync, and later pages continue from the cursor of the page
    // before. At most 80 seeded tickets plus 26 new ones make 106, so four pages of 30 are enough
    // and the bound of 20 is not reached.
    since.clear();
    for (int page = 0; page < 20; ++page) {
        const auto answer = sync(dispatcher, since, 30);
        for (const auto& t : answer["tickets"]) EXPECT_TRUE(paged.insert(t["id"]).second) << "repeated " << t["id"];
        since = answer["serverTime"];
        if (!answer["truncated"]) break;
    }
    EXPECT_EQ(paged, ids(sync(dispatcher)["tickets"]));

    // A plain time is not a cursor and is refused, unlike the well-formed cursor of an unknown
    // stream below, which is answered with a full list.
    EXPECT_EQ(client.get("/api/v1/tickets/sync?since=2026-01-01T00:00:00Z", dispatcher.access).status, 400);
    // A cursor of another data folder starts over.
    const auto foreign = sync(dispatcher, "v1.someOtherStream.5.all");
    EXPECT_EQ(ids(foreign["tickets"]), paged);
}

// A client with a cursor keeps a local list, so it must be told which tickets to drop. Three
// tickets leave the mechanic's view in three different ways, a fourth was never in it, and then a
// change of role takes away most of what the dispatcher saw.
TEST_F(TicketsTest, TicketsThatLeaveAPersonsViewComeBackAsDeletedIds) {
    const auto everything = sync(dispatcher)["tickets"];
    const auto m1_start = sync(mechanic1);
    // Each person needs a cursor of their own here, because the same changes are later read from
    // two different views.
    const std::string m1_cursor = m1_start["serverTime"];
    const std::string disp_cursor = sync(dispatcher)["serverTime"];
    // The own-only view holds what a person is assigned to or has created; either one is enough.
    for (const auto& t : m1_start["tickets"]) {
        EXPECT_TRUE(t["assignedMechanicId"] == user_id(mechanic1) || t["creatorId"] == user_id(mechanic1)) << t["id"];
    }
    // Tickets he created are excluded, because he would go on seeing them after a reassignment and
    // the id would not be reported as deleted.
    const auto m1_only = [&](const char* status) {
        return first(m1_start["tickets"], [&](const json& t) {
            return t["status"] == status && t["assignedMechanicId"] == user_id(mechanic1) && t["creatorId"] != user_id(mechanic1);
        });
    };
    const auto reassigned = m1_only("in_progress");
    const auto deleted = m1_only("completed");
    const auto made_proposed = m1_only("archived");
    // Neither assigned to nor created by the first mechanic, so a change to it must give him
    // nothing at all, not even a deleted id that would reveal it exists.
    const auto others = first(everything, [&](const json& t) {
        return t["assignedMechanicId"] == user_id(mechanic2) && t["creatorId"] != user_id(mechanic1) && t["status"] == "new";
    });

    patch(reassigned["id"], {{"assignedMechanicId", user_id(mechanic2)}}, dispatcher);
    EXPECT_EQ(call("DELETE", "/tickets/" + deleted["id"].get<std::string>(), json::object(), admin).status, 204);
    // Only a proposed ticket can be rejected, so the archived one is first moved back to that
    // status; the rejection then removes it.
    patch(made_proposed["id"], {{"status", "proposed"}}, admin);
    EXPECT_EQ(call("POST", "/tickets/" + made_proposed["id"].get<std::string>() + "/quick-action", {{"action", "reject"}},
                   dispatcher).status,
              204);
    patch(others["id"], {{"description", "Не касается первого механика."}}, dispatcher);

    const auto m1 = sync(mechanic1, m1_cursor);
    // Of the four tickets touched, three have left his view and the fourth was never in it, so
    // there is nothing to send as a ticket.
    EXPECT_TRUE(m1["tickets"].empty()) << m1["tickets"].dump();
    EXPECT_EQ(std::set<std::string>(m1["deletedIds"].begin(), m1["deletedIds"].end()),
              (std::set<std::string>{reassigned["id"], deleted["id"], made_proposed["id"]}));

    // The dispatcher still sees the reassigned ticket; the others are gone for everyone.
    const auto disp = sync(dispatcher, disp_cursor);
    // The same four changes seen by the dispatcher: a change of mechanic is an ordinary update for
    // someone who sees both mechanics' tickets.
    EXPECT_EQ(ids(disp["tickets"]), (std::set<std::string>{reassigned["id"], others["id"]}));
    EXPECT_EQ(std::set<std::string>(disp["deletedIds"].begin(), disp["deletedIds"].end()),
              (std::set<std::string>{deleted["id"], made_proposed["id"]}));
    // A dispatcher who becomes a mechanic loses every ticket that is not his with his old cursor.
    ASSERT_EQ(client.send_json("POST", "/api/v1/_test/memberships",
                               {{"login", "dispatcher@demo.velmo.test"}, {"company", "demo"}, {"roles", {"mechanic"}}})
                  .status,
              200);
    // No ticket has changed since this cursor, so whatever the answer holds comes from the change
    // of role alone.
    const auto narrowed = sync(dispatcher, disp["serverTime"]);
    std::set<std::string> kept = ids(narrowed["tickets"]);
    std::set<std::string> dropped(narrowed["deletedIds"].begin(), narrowed["deletedIds"].end());
    std::set<std::string> own;
    // What remains is what the dispatcher created himself, less the two tickets removed above. The
    // list was read before those removals, so they have to be taken out by hand.
    for (const auto& t : everything) {
        if (t["creatorId"] == user_id(dispatcher) && t["id"] != deleted["id"] && t["id"] != made_proposed["id"]) own.insert(t["id"]);
    }
    EXPECT_EQ(kept, own);
    // Each ticket of the old view must be either kept or dropped, and the next check rules out
    // both at once. The two removed earlier are in that view too, so they have to be named as
    // dropped again.
    for (const auto& t : everything) EXPECT_TRUE(kept.contains(t["id"]) || dropped.contains(t["id"])) << t["id"];
    for (const auto& id : kept) EXPECT_FALSE(dropped.contains(id));

    // A deleted ticket cannot be opened even by the administrator who deleted it.
    const auto gone = client.get("/api/v1/tickets/" + deleted["id"].get<std::string>(), admin.access);
    EXPECT_EQ(gone.status, 404);
    EXPECT_EQ(gone.json()["code"], "tickets/not_found");
}

// The client chooses the id, so a request resent after a lost answer has to find its own ticket
// again. The same body is sent by its author three times, then the id is tried by a colleague and
// by another company.
TEST_F(TicketsTest, CreationWithTheClientsIdHappensOnceAndRevealsNothingToOthers) {
    const auto place = object_with_lift(dispatcher);
    const auto body = creation(place, kNewId);
    const auto first_answer = call("POST", "/tickets", body, dispatcher, {{"Idempotency-Key", kNewId}});
    ASSERT_EQ(first_answer.status, 201) << first_answer.body;
    const auto ticket = first_answer.json();
    EXPECT_EQ(ticket["id"], kNewId);
    EXPECT_EQ(ticket["status"], "new");
    EXPECT_EQ(ticket["source"], "manual");
    EXPECT_EQ(ticket["objectName"], place["title"]);  // the register's title, not the client's copy
    EXPECT_EQ(ticket["description"], "Лифт стоит на 2 этаже.");
    EXPECT_TRUE(ticket["eventTime"].is_string());  // an incident without a time happened now
    EXPECT_EQ(ticket["creatorId"], user_id(dispatcher));
    EXPECT_FALSE(ticket["shortId"].get<std::string>().empty());
    EXPECT_EQ(ticket["timeline"][0]["type"], "created");

    // The same person resending, with or without the header: the first answer again, one ticket.
    for (const Headers& headers : {Headers{{"Idempotency-Key", kNewId}}, Headers{}}) {
        // The header is sent once and left out once: the ticket id alone has to be enough to
        // recognise the repeat. An equal shortId shows that the stored ticket came back and not a
        // second one.
        const auto again = call("POST", "/tickets", body, dispatcher, headers);
        EXPECT_EQ(again.status, 201);
        EXPECT_EQ(again.json()["shortId"], ticket["shortId"]);
    }
    int copies = 0;
    const auto listed = sync(dispatcher)["tickets"];
    // The comparison is made first and adds 1 or 0, so this counts the tickets with that id, which
    // a set of ids could not do.
    for (const auto& t : listed) copies += t["id"] == kNewId;
    EXPECT_EQ(copies, 1) << listed.size();

    // Another person of the company or another company learns nothing of it.
    auto foreign = body;
    // The other company needs an object of its own and no lift of the first company. Otherwise the
    // request could be refused for an unknown object or lift and would not test the taken id.
    foreign["objectId"] = object_with_lift(other)["objectId"];
    foreign.erase("liftId");
    for (const auto& [who, sent] : {std::pair{&mechanic1, body}, std::pair{&other, foreign}}) {
        const auto res = call("POST", "/tickets", sent, *who, {{"Idempotency-Key", kNewId}});
        EXPECT_EQ(res.status, 409) << res.body;
        EXPECT_EQ(res.json()["code"], "tickets/id_taken");
        // The closing quote is part of the search so that a short number is matched only as the
        // end of a JSON string, not by chance inside a longer text.
        EXPECT_EQ(res.body.find(ticket["shortId"].get<std::string>() + "\""), std::string::npos);
        EXPECT_EQ(res.body.find("Лифт стоит"), std::string::npos);
    }
    // The other company gets the same status as for a ticket that does not exist.
    EXPECT_EQ(client.get("/api/v1/tickets/" + kNewId, other.access).status, 404);
}

// Each case spoils a single field of a valid body and must be refused with its own code. The valid
// body then goes through under the same id, which shows that the refusals stored nothing under it.
TEST_F(TicketsTest, CreationChecksItsFieldsAndAcceptsTheFixedResend) {
    const auto place = object_with_lift(dispatcher);
    const auto other_place = object_with_lift(other);
    const std::string id = "0b6c9f4e-2a31-4c55-8d1e-7f3a9b2c4d10";
    // `spoil` edits a fresh body in place, so what one case breaks does not carry over into the
    // next.
    struct Case {
        const char* name;
        std::function<void(json&)> spoil;
        int status;
        const char* code;
    };
    // The assignee of another company is sent as a number, while the case before it sends text.
    // Both must end in tickets/unknown_mechanic, so a number is not refused for its type. Some of
    // the functions refer to local variables of this test, so the table must not outlive it.
    const std::vector<Case> cases{
        {"no object", [](json& b) { b.erase("objectId"); }, 400, "request/invalid_field"},
        {"another company's object", [&](json& b) { b["objectId"] = other_place["objectId"]; }, 400, "tickets/unknown_object"},
        {"lift of another company", [&](json& b) { b["liftId"] = other_place["liftId"]; }, 400, "tickets/unknown_lift"},
        {"blank description", [](json& b) { b["description"] = "   "; }, 400, "request/invalid_field"},
        {"kind the cabinet does not create", [](json& b) { b["ticketType"] = "maintenance"; }, 400, "request/invalid_field"},
        {"event in the future", [](json& b) { b["eventTime"] = "2999-01-01T00:00:00Z"; }, 400, "request/invalid_field"},
        {"id that is not a UUID", [](json& b) { b["id"] = "not-a-uuid"; }, 400, "request/invalid_field"},
        {"unknown assignee", [](json& b) { b["assignedMechanicId"] = "999999"; }, 400, "tickets/unknown_mechanic"},
        {"assignee of another company", [&](json& b) { b["assignedMechanicId"] = other.user_id; }, 400, "tickets/unknown_mechanic"},
    };
    for (const auto& c : cases) {
        auto body = creation(place, id);
        c.spoil(body);
        const auto res = call("POST", "/tickets", body, dispatcher, {{"Idempotency-Key", id}});
        EXPECT_EQ(res.status, c.status) << c.name << ": " << res.body;
        EXPECT_EQ(res.json()["code"], c.code) << c.name;
    }
    // After refusals the same id carries the corrected body.
    auto fixed = creation(place, id);
    // The request carries only the mechanic's id; the name checked below has to be filled in by
    // the server.
    fixed["assignedMechanicId"] = user_id(mechanic2);
    const auto res = call("POST", "/tickets", fixed, dispatcher, {{"Idempotency-Key", id}});
    ASSERT_EQ(res.status, 201) << res.body;
    EXPECT_EQ(res.json()["assignedMechanicName"], "Дмитрий Орлов");

    // Assigning needs its right; creating needs its own.
    auto by_mechanic = creation(place, "3d1f6a2b-9c8e-4f7a-b6d5-1e2c3b4a5f60");
    by_mechanic["assignedMechanicId"] = user_id(mechanic2);
    // The mechanic may create a ticket but not give it to a colleague. The same id then succeeds
    // without an assignee, so this refusal has not used it up either.
    EXPECT_EQ(call("POST", "/tickets", by_mechanic, mechanic1).status, 403);
    by_mechanic["assignedMechanicId"] = nullptr;
    EXPECT_EQ(call("POST", "/tickets", by_mechanic, mechanic1).status, 201);
}

// updatedAt is the version a client sends back as expectedUpdatedAt. This works only if it grows
// with each real change, also when the clock does not, and stays put when nothing changes.
TEST_F(TicketsTest, AChangeFromAnOldVersionIsRefusedAndUpdatedAtAlwaysMovesOn) {
    const auto t = first(sync(dispatcher)["tickets"], [](const json& t) { return t["status"] == "new"; });
    const std::string id = t["id"];
    const auto changed = patch(id, {{"description", "Первое уточнение."}, {"expectedUpdatedAt", t["updatedAt"]}}, dispatcher);
    EXPECT_GT(changed["updatedAt"].get<std::string>(), t["updatedAt"].get<std::string>());

    // Sends the version from before the first change, as a client would whose copy has been
    // overtaken.
    const auto stale = call("PATCH", "/tickets/" + id, {{"description", "Поверх чужого."}, {"expectedUpdatedAt", t["updatedAt"]}},
                            dispatcher);
    EXPECT_EQ(stale.status, 409);
    EXPECT_EQ(stale.json()["code"], "tickets/conflict");
    // The conflict answer carries the current version, so the client can see what it has to catch
    // up with.
    EXPECT_EQ(stale.json()["data"]["updatedAt"], changed["updatedAt"]);
    EXPECT_EQ(get_json("/tickets/" + id, dispatcher)["description"], "Первое уточнение.");

    // A clock set back does not take updatedAt back with it.
    ASSERT_EQ(client.send_json("POST", "/api/v1/_test/clock", {{"now", "2020-01-01T00:00:00Z"}}).status, 200);
    // The clock now stands years before the stored time, yet the new value has to be greater.
    // Taking the current time alone would fail here and would let an old copy pass as the newer
    // one.
    const auto later = patch(id, {{"description", "Второе уточнение."}, {"expectedUpdatedAt", changed["updatedAt"]}}, dispatcher);
    EXPECT_GT(later["updatedAt"].get<std::string>(), changed["updatedAt"].get<std::string>());
    // A PATCH that changes nothing is no new version.
    EXPECT_EQ(patch(id, {{"description", "Второе уточнение."}}, dispatcher)["updatedAt"], later["updatedAt"]);
}

// Tickets are chosen by status and holder, one is worked through from acceptance to closing, then
// a table of single requests checks the limits of each role. A ticket the person cannot see
// answers 404, and one he sees but may not change in that way answers 403.
TEST_F(TicketsTest, EveryRoleMayDoOnlyWhatItsRightsAllow) {
    const auto all = sync(dispatcher)["tickets"];
    // An empty assignee means a ticket with no mechanic, not one with any mechanic.
    const auto find = [&](const std::string& status, const std::string& assignee) {
        return first(all, [&](const json& t) {
            return t["status"] == status && (assignee.empty() ? t["assignedMechanicId"].is_null() : t["assignedMechanicId"] == assignee);
        })["id"].get<std::string>();
    };
    const std::string m1 = user_id(mechanic1), m2 = user_id(mechanic2);
    const std::string unassigned = find("new", "");
    const std::string m1_new = find("new", user_id(mechanic1));
    // The representative created this ticket, so he sees it. His attempt to accept it must
    // therefore fail on the missing right with 403 and not with 404.
    const std::string by_uk = first(all, [&](const json& t) {
        return t["creatorId"] == user_id(uk) && t["status"] == "new" && t["assignedMechanicId"].is_string();
    })["id"];
    const std::string m1_working = find("in_progress", m1);
    const std::string m2_new = find("new", m2);
    const std::string completed = find("completed", m1);
    const std::string archived = find("archived", m2);

    // The mechanic accepts a ticket given to him and works it through; unassigned ones are not his to see.
    EXPECT_EQ(call("PATCH", "/tickets/" + unassigned, {{"status", "in_progress"}, {"assignedMechanicId", m1}}, mechanic1).status, 404);
    // Only the status is sent; the first stage and the time of acceptance are added by the server.
    const auto accepted = patch(m1_new, {{"status", "in_progress"}}, mechanic1);
    EXPECT_EQ(accepted["fieldStage"], "accepted");
    EXPECT_TRUE(accepted.contains("acceptedAt"));
    patch(m1_new, {{"status", "waiting"}, {"completionReport", "Работы приостановлены — Другое"}}, mechanic1);
    patch(m1_new, {{"status", "in_progress"}}, mechanic1);
    // The client may supply the title of the timeline event, while its type still follows from the
    // new status.
    const auto closed = patch(m1_new, {{"status", "completed"}, {"timelineEventTitle", "Закрыта механиком"}}, mechanic1);
    EXPECT_EQ(closed["timeline"].back()["type"], "completed");
    EXPECT_EQ(closed["timeline"].back()["title"], "Закрыта механиком");

    // A null body stands for a request without one, as for reading and deleting.
    struct Case {
        const char* name;
        const SignIn* who;
        std::string method, path;
        json body;
        int status;
    };
    // The order matters, since the cases share tickets. The mechanic tries to archive the
    // completed ticket before the dispatcher does, and m1_working is deleted last because the
    // cases above still need it.
    const std::vector<Case> cases{
        {"mechanic edits the description", &mechanic1, "PATCH", "/tickets/" + m1_working, {{"description", "x"}}, 403},
        {"mechanic reassigns his ticket", &mechanic1, "PATCH", "/tickets/" + m1_working, {{"assignedMechanicId", m2}}, 403},
        {"mechanic archives", &mechanic1, "PATCH", "/tickets/" + completed, {{"status", "archived"}}, 403},
        {"mechanic opens another's ticket", &mechanic1, "PATCH", "/tickets/" + m2_new, {{"status", "in_progress"}}, 404},
        {"mechanic reads the proposed queue", &mechanic1, "GET", "/tickets/proposed", nullptr, 403},
        {"mechanic deletes", &mechanic1, "DELETE", "/tickets/" + m1_working, nullptr, 403},
        {"representative accepts his own ticket", &uk, "PATCH", "/tickets/" + by_uk, {{"status", "in_progress"}}, 403},
        {"dispatcher deletes", &dispatcher, "DELETE", "/tickets/" + m1_working, nullptr, 403},
        {"director deletes", &director, "DELETE", "/tickets/" + m1_working, nullptr, 403},
        {"another company changes", &other, "PATCH", "/tickets/" + m1_working, {{"description", "x"}}, 404},
        {"dispatcher archives", &dispatcher, "PATCH", "/tickets/" + completed, {{"status", "archived"}}, 200},
        {"dispatcher reopens", &dispatcher, "PATCH", "/tickets/" + archived, {{"status", "completed"}}, 200},
        {"dispatcher reassigns", &dispatcher, "PATCH", "/tickets/" + m2_new, {{"assignedMechanicId", m1}}, 200},
        {"mechanic reports on his work", &mechanic1, "PATCH", "/tickets/" + m1_working, {{"completionReport", "Заменен ремень."}}, 200},
        {"admin deletes", &admin, "DELETE", "/tickets/" + m1_working, nullptr, 204},
    };
    for (const auto& c : cases) {
        // Requests without a body go through the plain request, because call() would send the word
        // null as JSON.
        const auto res = c.body.is_null() ? client.request(c.method, "/api/v1" + c.path, "", {{"Authorization", "Bearer " + c.who->access}})
                                          : call(c.method, c.path, c.body, *c.who);
        EXPECT_EQ(res.status, c.status) << c.name << ": " << res.body;
        if (res.status == 403) {
            EXPECT_EQ(res.json()["code"], "tickets/forbidden") << c.name;
        }
    }

    // Administrators and directors see everything even though they hold the own-only right.
    const auto count = [&](const SignIn& who) { return sync(who)["tickets"].size(); };
    // Both counts are taken after the table has run, so the deletion and the status changes affect
    // them alike.
    EXPECT_EQ(count(admin), count(dispatcher));
    EXPECT_EQ(count(director), count(dispatcher));
    EXPECT_LT(count(mechanic1), count(dispatcher));
    EXPECT_LT(count(uk), count(mechanic1) + count(dispatcher));
    const auto uk_list = sync(uk)["tickets"];
    EXPECT_FALSE(uk_list.empty());
    // The representative's view follows the same rule as a mechanic's: tickets he created or is
    // assigned to.
    for (const auto& t : uk_list) EXPECT_TRUE(t["creatorId"] == user_id(uk) || t["assignedMechanicId"] == user_id(uk));
}

// Two tickets of the queue go opposite ways: one gets an object and is approved, the other is
// rejected. The sync from a cursor taken in between must then show the first as a ticket and say
// nothing of the second.
TEST_F(TicketsTest, ProposedTicketsAreApprovedWithAnObjectOrRejected) {
    const auto queue = get_json("/tickets/proposed", dispatcher);
    const auto bot = first(queue, [](const json& t) { return t["objectId"].is_null(); });
    const auto qr = first(queue, [](const json& t) { return t["source"] == "qr_code"; });
    const std::string bot_id = bot["id"], qr_id = qr["id"];
    const auto action = [&](const std::string& id, const char* what, const SignIn& who) {
        return call("POST", "/tickets/" + id + "/quick-action", {{"action", what}}, who);
    };
    // The mechanic has no access to the queue, so a ticket in it does not exist for him.
    EXPECT_EQ(action(bot_id, "approve", mechanic1).status, 404);
    // The ticket has no object yet, so approval is refused until the PATCH below sets one.
    EXPECT_EQ(action(bot_id, "approve", dispatcher).json()["code"], "tickets/object_required");
    // Taken before the approval, so that the approved ticket, which this list has not held so far,
    // arrives as a change.
    const std::string cursor = sync(dispatcher)["serverTime"];
    patch(bot_id, {{"objectId", object_with_lift(dispatcher)["objectId"]}}, dispatcher);
    const auto approved = action(bot_id, "approve", dispatcher);
    ASSERT_EQ(approved.status, 200) << approved.body;
    EXPECT_EQ(approved.json()["status"], "new");
    EXPECT_EQ(approved.json()["timeline"].back()["title"], "Ticket published");
    EXPECT_EQ(get_json("/tickets/" + bot_id, dispatcher)["status"], "new");
    // A second approval finds a ticket that still exists but is no longer proposed, whereas a
    // second rejection below finds none and answers 404.
    EXPECT_EQ(action(bot_id, "approve", dispatcher).json()["code"], "tickets/not_proposed");
    EXPECT_EQ(action(qr_id, "reject", dispatcher).status, 204);
    EXPECT_EQ(action(qr_id, "reject", dispatcher).status, 404);

    // Two fewer: the approved ticket has moved to the ordinary list and the rejected one is gone.
    EXPECT_EQ(ids(get_json("/tickets/proposed", dispatcher)).size(), queue.size() - 2);
    const auto changes = sync(dispatcher, cursor);
    EXPECT_EQ(ids(changes["tickets"]), (std::set<std::string>{bot_id}));
    EXPECT_TRUE(changes["deletedIds"].empty());  // the rejected one was never in the list
    // Rejected is gone for good: not openable, not in any list, full or paged.
    EXPECT_EQ(client.get("/api/v1/tickets/" + qr_id, dispatcher.access).status, 404);
    EXPECT_FALSE(ids(sync(admin)["tickets"]).contains(qr_id));
    // The limit of 200 is above the size of the seed, so a single page holds the whole list.
    EXPECT_FALSE(ids(get_json("/tickets?limit=200", admin)["items"]).contains(qr_id));
    // The same ticket answered 404 to a known action. An unknown one gives 400, so the action is
    // checked before the ticket is looked up.
    EXPECT_EQ(action(qr_id, "publish", dispatcher).status, 400);
}

TEST_F(TicketsTest, ArchivingFromAListNeedsTheVersionItShowed) {
    // This copy plays the list on the dispatcher's screen: its updatedAt is not refreshed when the
    // administrator changes the ticket.
    const auto done = first(sync(dispatcher)["tickets"], [](const json& t) { return t["status"] == "completed"; });
    const std::string id = done["id"];
    // Someone reports on it after the list was loaded: the list's copy is stale.
    const auto moved = patch(id, {{"completionReport", "Дополнение к отчету."}}, admin);
    const auto stale = call("PATCH", "/tickets/" + id, {{"status", "archived"}, {"expectedUpdatedAt", done["updatedAt"]}},
                            dispatcher);
    EXPECT_EQ(stale.status, 409);
    EXPECT_EQ(stale.json()["code"], "tickets/conflict");
    EXPECT_EQ(stale.json()["message"], "Заявка изменилась. Обновите ее и повторите действие.");
    // The refusal must leave the status alone, or the report added in between would be archived
    // unseen.
    EXPECT_EQ(get_json("/tickets/" + id, dispatcher)["status"], "completed");

    // The same request with the version from the administrator's change goes through, so it was
    // the old version alone that stopped the first.
    const auto archived = patch(id, {{"status", "archived"}, {"expectedUpdatedAt", moved["updatedAt"]}}, dispatcher);
    EXPECT_EQ(archived["status"], "archived");
    EXPECT_EQ(archived["timeline"].back()["title"], "Archived");
    // Malformed versions are refused, not ignored.
    EXPECT_EQ(call("PATCH", "/tickets/" + id, {{"description", "x"}, {"expectedUpdatedAt", "вчера"}}, dispatcher).status, 400);
}

TEST_F(TicketsTest, AttachmentsAreOnlyTheCompanysOwnFileKeys) {
    // A ticket in progress is needed: on one that is on hold or archived a mechanic's report is
    // refused with 403, as another test here checks, and the file keys would not be reached.
    const auto mine = first(sync(mechanic1)["tickets"], [&](const json& t) {
        return t["status"] == "in_progress" && t["assignedMechanicId"] == user_id(mechanic1);
    });
    const std::string id = mine["id"];
    const std::string own = upload(mechanic1);
    const std::string foreign = upload(other);
    // One list gets the download path and the other the bare key. Both must be stored as the bare
    // key.
    const auto saved = patch(id, {{"completionReportMediaUrls", {"/api/v1/files/" + own}}, {"photos", {own}}}, mechanic1);
    // json::array states that a list of one element is meant; plain braces around a single value
    // could be taken as the value itself.
    EXPECT_EQ(saved["completionReportMediaUrls"], json::array({own}));
    EXPECT_EQ(saved["photos"], json::array({own}));
    // Each bad key is sent next to a good one. One unknown key has to refuse the whole list, which
    // the last check confirms by finding only the first file.
    for (const auto& key : {foreign, std::string("no-such-key"), std::string("../") + own}) {
        const auto res = call("PATCH", "/tickets/" + id, {{"completionReportMediaUrls", {own, key}}}, mechanic1);
        EXPECT_EQ(res.status, 400) << key;
        EXPECT_EQ(res.json()["code"], "tickets/unknown_file") << key;
    }
    EXPECT_EQ(get_json("/tickets/" + id, mechanic1)["completionReportMediaUrls"], json::array({own}));
}

TEST_F(TicketsTest, ChangesAreAnnouncedAndHoldTheirLift) {
    // The connection is opened before the ticket is created, as the test waits for the
    // announcement of that very change. The listener is mechanic2, who neither creates the ticket
    // nor is assigned to it.
    auto socket = LiveClient::connect(server.port(), {"bearer", mechanic2.access});
    ASSERT_NE(socket, nullptr);
    const auto place = object_with_lift(dispatcher);
    const std::string object_path = "/objects/" + place["objectId"].get<std::string>();
    // Read before the ticket exists, because the checks below compare against this number and the
    // seed may already have stopped lifts.
    const auto working = get_json(object_path, dispatcher)["workingLiftsCount"].get<int>();
    ASSERT_EQ(call("POST", "/tickets", creation(place, kNewId), dispatcher).status, 201);
    bool announced = false;
    // Other frames may arrive first, so up to five are read. A read that returns nothing ends the
    // loop and leaves the flag false.
    for (int i = 0; i < 5 && !announced; ++i) {
        const auto frame = socket->read(5);
        if (!frame) break;
        const auto parsed = json::parse(*frame);
        announced = parsed["event"] == "resource_changed" && parsed["payload"]["resource"] == "tickets" &&
                    parsed["payload"]["id"] == kNewId;
    }
    EXPECT_TRUE(announced);

    // A stopped lift does not count as working until it is started again.
    EXPECT_EQ(get_json(object_path, dispatcher)["workingLiftsCount"], working - 1);
    // Setting the resolution time is enough to make the lift count as working again; the status of
    // the ticket is not touched.
    patch(kNewId, {{"resolutionTime", "2026-01-01T10:00:00Z"}}, dispatcher);
    EXPECT_EQ(get_json(object_path, dispatcher)["workingLiftsCount"], working);

    // The lift is running again but the ticket still refers to it, so it cannot be deleted.
    const auto refused = client.request("DELETE", "/api/v1/lifts/" + place["liftId"].get<std::string>(), "",
                                        {{"Authorization", "Bearer " + admin.access}});
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(refused.json()["code"], "objects/lift_in_use");
}

// Walks the list from newest to oldest by handing each answer's nextCursor back as `before`, then
// compares the result with a full sync.
TEST_F(TicketsTest, ListPagesByCreationWithoutRepeats) {
    std::set<std::string> listed;
    // A time far in the future puts the first page at the newest ticket, so the first request has
    // the same form as the later ones.
    std::string before = "2999-01-01T00:00:00Z";
    for (int page = 0; page < 20 && !before.empty(); ++page) {
        const auto answer = get_json("/tickets?limit=20&before=" + before, dispatcher);
        for (const auto& t : answer["items"]) EXPECT_TRUE(listed.insert(t["id"]).second);
        // A null cursor marks the last page and becomes an empty string, which ends the loop. The
        // bound of 20 pages guards against a cursor that does not advance.
        before = answer["nextCursor"].is_null() ? "" : answer["nextCursor"].get<std::string>();
        // A cursor may hold a bar, which has to be escaped before it goes into a URL: "a|b" is
        // sent as "a%7Cb".
        if (const auto bar = before.find('|'); bar != std::string::npos) before.replace(bar, 1, "%7C");
    }
    EXPECT_EQ(listed, ids(sync(dispatcher)["tickets"]));
    EXPECT_EQ(client.get("/api/v1/tickets?limit=0", dispatcher.access).status, 400);
}

// The clock is moved 25 hours ahead, one hour past the limit, so the test need not wait. Two
// tickets then show both sides of the rule: one completed before the move and one completed after
// it.
TEST_F(TicketsTest, ACompletedTicketUntouchedForADayGoesToTheArchiveOnItsOwn) {
    const auto start = sync(dispatcher);
    const auto done = first(start["tickets"], [](const json& t) { return t["status"] == "completed"; });
    const auto fresh = first(start["tickets"], [](const json& t) { return t["status"] == "new"; });

    // A day later: the seeded completed ticket is archived; one completed just now is not.
    ASSERT_EQ(client.send_json("POST", "/api/v1/_test/clock", {{"now", velmo::iso_instant(velmo::now_millis() + 25LL * 3600 * 1000)}})
                  .status,
              200);
    // Access tokens do not outlive a day: sign in again at the new time.
    const auto admin_later = sign_in(client, "admin@demo.velmo.test");
    const auto dispatcher_later = sign_in(client, "dispatcher@demo.velmo.test");
    // Completed at the moved time, so its day has only begun and it must stay out of the archive.
    patch(fresh["id"].get<std::string>(), {{"status", "completed"}}, admin_later);
    // The cursor is from before the move: archiving has to count as a change, or clients would go
    // on showing the ticket as completed.
    const auto later = sync(dispatcher_later, start["serverTime"]);
    const auto archived = first(later["tickets"], [&](const json& t) { return t["id"] == done["id"]; });
    EXPECT_EQ(archived["status"], "archived");
    EXPECT_EQ(archived["timeline"].back()["title"], "Auto-archived in 24 hours");
    // No person did this, so the event has a null actor.
    EXPECT_EQ(archived["timeline"].back()["actor"], nullptr);
    EXPECT_EQ(first(later["tickets"], [&](const json& t) { return t["id"] == fresh["id"]; })["status"], "completed");
    // A repeat read archives nothing twice.
    const auto again = sync(dispatcher_later, later["serverTime"]);
    // An archived ticket must not be archived again on each read, as that would move the cursor
    // and send it to clients over and over.
    EXPECT_TRUE(again["tickets"].empty()) << again.dump();
    ASSERT_EQ(client.send_json("POST", "/api/v1/_test/clock", {{"now", nullptr}}).status, 200);
}

TEST_F(TicketsTest, OnlyManagersRewriteTheReportOthersAppendToIt) {
    const std::string m1 = user_id(mechanic1);
    // The ticket must already have a report, or there would be no text for the rule to protect.
    const auto working = first(sync(mechanic1)["tickets"], [&](const json& t) {
        return t["status"] == "in_progress" && t["assignedMechanicId"] == m1 && t.contains("completionReport");
    });
    const std::string id = working["id"];
    const std::string stored = working["completionReport"];
    const std::string photo = upload(mechanic1), another = upload(mechanic1), third = upload(mechanic1);
    // Gives the attachment cases something to start from. A mechanic may not drop stored
    // attachments, so sending this list alone passes only while the seeded ticket has none.
    patch(id, {{"completionReportMediaUrls", {photo}}}, mechanic1);

    struct Case {
        const char* name;
        const SignIn* who;
        json body;
        int status;
        std::string reason;  // the English phrase of a refusal
    };
    // The order matters: an accepted case becomes the base of the next. The mechanic must keep the
    // stored text as the beginning of the new one, so a letter put in front is refused although
    // the old text is still inside. Attachments only have to stay in the list, so a new one may
    // come first. Once the dispatcher has replaced both, the mechanic has to build on the
    // replacement.
    const std::vector<Case> cases{
        {"rewrites the text", &mechanic1, {{"completionReport", "Другой отчет."}}, 403, "not allowed: report may only be appended to"},
        {"clears the text", &mechanic1, {{"completionReport", nullptr}}, 403, "not allowed: report may only be appended to"},
        {"edits inside the text", &mechanic1, {{"completionReport", "Х" + stored + "\n\nЕще."}}, 403, "not allowed: report may only be appended to"},
        {"drops an attachment", &mechanic1, {{"completionReportMediaUrls", {another}}}, 403, "not allowed: report attachments may only be added"},
        {"appends a paragraph", &mechanic1, {{"completionReport", stored + "\n\nШунты очищены."}}, 200, ""},
        {"adds an attachment in front", &mechanic1, {{"completionReportMediaUrls", {another, photo}}}, 200, ""},
        {"the dispatcher rewrites", &dispatcher, {{"completionReport", "Сводный отчет диспетчера."}, {"completionReportMediaUrls", {third}}}, 200, ""},
        {"then the mechanic appends to that", &mechanic1, {{"completionReport", "Сводный отчет диспетчера.\n\nГотово."}, {"completionReportMediaUrls", {third, photo}}}, 200, ""},
    };
    for (const auto& c : cases) {
        // The whole ticket is compared after a refusal, so a new timeline entry or a moved
        // updatedAt would be noticed as well.
        const auto before = get_json("/tickets/" + id, dispatcher);
        const auto res = call("PATCH", "/tickets/" + id, c.body, *c.who);
        EXPECT_EQ(res.status, c.status) << c.name << ": " << res.body;
        if (c.status == 403) {
            EXPECT_EQ(res.json()["code"], "tickets/forbidden") << c.name;
            EXPECT_EQ(res.json()["error"], c.reason) << c.name;
            EXPECT_EQ(get_json("/tickets/" + id, dispatcher), before) << c.name << " changed nothing";
        }
    }
    const auto after = get_json("/tickets/" + id, dispatcher);
    // The mechanic's last addition stands on the dispatcher's text; nothing of the first report is
    // left.
    EXPECT_EQ(after["completionReport"], "Сводный отчет диспетчера.\n\nГотово.");
    EXPECT_EQ(after["completionReportMediaUrls"], json({third, photo}));
}

// Seeing a ticket is not the same as working it. The mechanic sees what he created, but only the
// assigned one may act on it, so the refusals here are 403 and not 404.
TEST_F(TicketsTest, OwnTicketActionsAreTheAssignedMechanicsAlone) {
    const std::string m1 = user_id(mechanic1), m2 = user_id(mechanic2);
    const auto mine = sync(mechanic1)["tickets"];
    // A ticket mechanic1 created for mechanic2: he sees it but it is not his to work.
    const std::string others = first(mine, [&](const json& t) {
        return t["status"] == "in_progress" && t["creatorId"] == m1 && t["assignedMechanicId"] == m2;
    })["id"];
    const std::string waiting = first(mine, [&](const json& t) {
        return t["status"] == "waiting" && t["assignedMechanicId"] == m1;
    })["id"];
    const std::string archived = first(mine, [&](const json& t) {
        return t["status"] == "archived" && t["assignedMechanicId"] == m1;
    })["id"];
    // New tickets mechanic1 made himself: one left unassigned, one the dispatcher gave to mechanic2.
    const auto place = object_with_lift(mechanic1);
    auto unassigned = creation(place, "5f0c3a52-7d7e-4b8e-9a51-0d6b2f1c9e11");
    unassigned["ticketType"] = "emergency";
    auto given_away = creation(place, "5f0c3a52-7d7e-4b8e-9a51-0d6b2f1c9e12");
    given_away["ticketType"] = "emergency";
    ASSERT_EQ(call("POST", "/tickets", unassigned, mechanic1).status, 201);
    ASSERT_EQ(call("POST", "/tickets", given_away, mechanic1).status, 201);
    // The dispatcher does the assigning because a mechanic may not name a colleague when he
    // creates a ticket. mechanic1 still sees it as its creator.
    patch(given_away["id"], {{"assignedMechanicId", m2}}, dispatcher);

    struct Case {
        const char* name;
        std::string id;
        json body;
        int status;
    };
    // The refused attempts on the unassigned and the waiting ticket come before the two accepted
    // ones, which change their state. Taking an unassigned ticket is allowed only for oneself: the
    // same request with the colleague's id is refused.
    const std::vector<Case> cases{
        {"accepts a ticket given to another", given_away["id"], {{"status", "in_progress"}, {"assignedMechanicId", m1}}, 403},
        {"holds another's work", others, {{"status", "waiting"}}, 403},
        {"closes another's work", others, {{"status", "completed"}}, 403},
        {"reports on another's work", others, {{"completionReport", "Чужой отчет."}}, 403},
        {"sets another's incident time", others, {{"resolutionTime", "2026-01-01T10:00:00Z"}}, 403},
        {"reports while on hold", waiting, {{"completionReport", "Пока ждем."}}, 403},
        {"reports on an archived ticket", archived, {{"completionReport", "Поздно."}}, 403},
        {"accepts an unassigned ticket for another", unassigned["id"], {{"status", "in_progress"}, {"assignedMechanicId", m2}}, 403},
        {"accepts an unassigned ticket", unassigned["id"], {{"status", "in_progress"}, {"assignedMechanicId", m1}}, 200},
        {"resumes his own hold", waiting, {{"status", "in_progress"}}, 200},
    };
    for (const auto& c : cases) {
        const auto res = call("PATCH", "/tickets/" + c.id, c.body, mechanic1);
        EXPECT_EQ(res.status, c.status) << c.name << ": " << res.body;
        if (res.status == 403) EXPECT_EQ(res.json()["code"], "tickets/forbidden") << c.name;
    }
    // The earlier attempt to hand it to the colleague has left no trace, and the accepted one has
    // put the mechanic's own id in place.
    EXPECT_EQ(get_json("/tickets/" + unassigned["id"].get<std::string>(), mechanic1)["assignedMechanicId"], m1);
}

// Both people accept from the same loaded copy, so both send the same version. The first change
// makes that version old, and the second request fails instead of taking the ticket over.
TEST_F(TicketsTest, OfTwoAcceptingTheSameCopyTheSecondIsRefused) {
    const auto all = sync(dispatcher)["tickets"];
    const auto open = first(all, [](const json& t) { return t["status"] == "new" && t["assignedMechanicId"].is_null(); });
    const std::string id = open["id"];
    const auto accept = [&](const SignIn& who) {
        return call("PATCH", "/tickets/" + id,
                    {{"status", "in_progress"}, {"assignedMechanicId", user_id(who)}, {"expectedUpdatedAt", open["updatedAt"]}}, who);
    };
    EXPECT_EQ(accept(dispatcher).status, 200);
    // The director is refused because of the version, not a right, hence 409 and not 403.
    const auto second = accept(director);
    EXPECT_EQ(second.status, 409);
    EXPECT_EQ(second.json()["code"], "tickets/conflict");
    EXPECT_EQ(get_json("/tickets/" + id, director)["assignedMechanicId"], user_id(dispatcher));

    // mechanic1's own new ticket, changed by the dispatcher after he loaded it: his accept changes nothing.
    const auto his = first(sync(mechanic1)["tickets"], [&](const json& t) {
        return t["status"] == "new" && t["assignedMechanicId"] == user_id(mechanic1);
    });
    // The edit does not touch the status or the mechanic, yet it makes the loaded copy old, and
    // that is enough to stop the acceptance below.
    patch(his["id"], {{"description", "Уточнение диспетчера."}}, dispatcher);
    const auto stale = call("PATCH", "/tickets/" + his["id"].get<std::string>(),
                            {{"status", "in_progress"}, {"assignedMechanicId", user_id(mechanic1)}, {"expectedUpdatedAt", his["updatedAt"]}},
                            mechanic1);
    EXPECT_EQ(stale.status, 409);
    EXPECT_EQ(get_json("/tickets/" + his["id"].get<std::string>(), mechanic1)["status"], "new");
}

// Checks combinations that must occur on one and the same ticket, where the first seed test mostly
// looks at each trait separately.
TEST_F(TicketsTest, DemoTicketsCarryWhatTheirDetailsShow) {
    const std::string m1 = user_id(mechanic1);
    const auto all = sync(dispatcher)["tickets"];
    const auto some = [&](const std::function<bool(const json&)>& match) {
        return std::any_of(all.begin(), all.end(), match);
    };
    EXPECT_TRUE(some([&](const json& t) { return t["status"] == "new" && t["assignedMechanicId"].is_null(); }));
    EXPECT_TRUE(some([&](const json& t) { return t["status"] == "new" && t["assignedMechanicId"] == m1; }));
    EXPECT_TRUE(some([&](const json& t) {
        return t["status"] == "in_progress" && t["assignedMechanicId"] == m1 && t.contains("completionReport");
    }));
    EXPECT_TRUE(some([&](const json& t) {
        return t["status"] == "in_progress" && t["assignedMechanicId"] == m1 && t["fieldStage"] == "enRoute" && t.contains("enRouteAt");
    }));
    EXPECT_TRUE(some([&](const json& t) {
        // The report may have text before the reason for the hold, so only its end is compared.
        return t["status"] == "waiting" && t["assignedMechanicId"] == m1 &&
               t.value("completionReport", "").ends_with("Работы приостановлены — Ожидание запчастей");
    }));
    EXPECT_TRUE(some([](const json& t) { return t["ticketType"] == "stuck" && t["status"] == "in_progress" && t["resolutionTime"].is_null(); }));

    // Materials written off for one of mechanic1's completed tickets.
    const auto writeoffs = get_json("/warehouse/transactions?type=writeoff", dispatcher)["transactions"];
    // A write-off need not belong to a ticket, so one that names a ticket is looked for and leads
    // to it.
    const auto spent = first(writeoffs, [](const json& tx) { return tx["ticketId"].is_string(); });
    const auto ticket = first(all, [&](const json& t) { return t["id"] == spent["ticketId"]; });
    EXPECT_EQ(ticket["status"], "completed");
    EXPECT_EQ(ticket["assignedMechanicId"], m1);
    // Asks from the other direction, by ticket and without a type: three transactions must belong
    // to it.
    EXPECT_EQ(get_json("/warehouse/transactions?ticketId=" + ticket["id"].get<std::string>(), dispatcher)["transactions"].size(), 3u);
}

TEST_F(TicketsTest, ATicketMadeFromACallOpensItsRecording) {
    const auto from_call = first(sync(dispatcher)["tickets"], [](const json& t) {
        return t["source"] == "call_transcription" && t.contains("sourceRecordingId");
    });
    const std::string path = "/call-recordings/" + from_call["sourceRecordingId"].get<std::string>();
    const auto recording = get_json(path, dispatcher);
    EXPECT_EQ(recording["id"], from_call["sourceRecordingId"]);
    EXPECT_EQ(recording["transcriptStatus"], "none");
    // The dispatch room's naming: date, time, caller and line.
    const std::string name = recording["filename"];
    // A name that begins with "2026.03.01__" has a dot at index 4 and the double underscore at 10,
    // right after the ten characters of the date. The last part, before the extension, is the
    // line.
    EXPECT_TRUE(name.size() > 30 && name[4] == '.' && name.substr(10, 2) == "__" && name.ends_with("__mekhaniki.wav")) << name;
    EXPECT_LT(recording["uploadedAt"].get<std::string>(), from_call["createdAt"].get<std::string>());
    const auto file = client.get("/api/v1/files/" + recording["fileKey"].get<std::string>(), dispatcher.access);
    ASSERT_EQ(file.status, 200);
    // A WAV file starts with RIFF, then four bytes of size, so WAVE stands at offset 8.
    EXPECT_EQ(file.body.substr(0, 4), "RIFF");
    EXPECT_EQ(file.body.substr(8, 4), "WAVE");
    // A 44-byte header, then 8000 samples a second of two bytes each: ten seconds make 160044
    // bytes. The cast drops fractions, so the stored duration has to be a whole number of seconds
    // to match.
    EXPECT_EQ(file.body.size(), 44 + 2 * 8000 * static_cast<std::size_t>(recording["durationSeconds"].get<double>()));

    // The proposed ticket from a call has one too.
    const auto proposed = first(get_json("/tickets/proposed", dispatcher), [](const json& t) { return t["source"] == "call_transcription"; });
    EXPECT_TRUE(proposed.contains("sourceRecordingId"));

    EXPECT_EQ(client.get("/api/v1" + path, mechanic1.access).status, 403) << "listening needs calls.listen";
    // The mechanic above is told that the right is missing, but another company gets the same 404
    // as for a recording that does not exist.
    EXPECT_EQ(client.get("/api/v1" + path, other.access).status, 404);
    const auto missing = client.get("/api/v1/call-recordings/nope", dispatcher.access);
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.json()["code"], "call_recordings/not_found");
}
