// A mechanic's way to a ticket: the demo trip, positions that set off and travel live to those who may
// see the ticket, who may post them, the hand-over and the stop after the time limit.
#include <gtest/gtest.h>

#include "common/clock.h"
#include "support/api.h"

using namespace velmo::test;
using nlohmann::json;

namespace {

// GoogleTest builds a new fixture for each test, so these sign-ins run again before each test
// body. They are ordinary members, and a test that moves the clock replaces them with newer ones.
struct TripsTest : ApiTest {
    SignIn dispatcher = sign_in(client, "dispatcher@demo.velmo.test");
    SignIn mechanic1 = sign_in(client, "mechanic1@demo.velmo.test");
    SignIn mechanic2 = sign_in(client, "mechanic2@demo.velmo.test");
    // A user of a different company, for whom the demo company's tickets must read as not found.
    SignIn other = sign_in(client, "admin@podem.velmo.test");

    HttpResult call(const std::string& method, const std::string& path, const json& body, const SignIn& who) {
        return client.send_json(method, "/api/v1" + path, body, who.access);
    }
    // The status check uses EXPECT because ASSERT cannot be used in a function that returns a
    // value. After a wrong status the body is still parsed and returned, so later checks in the
    // test may fail as well.
    json get_json(const std::string& path, const SignIn& who) {
        const auto res = client.get("/api/v1" + path, who.access);
        EXPECT_EQ(res.status, 200) << path << ": " << res.body;
        return res.json();
    }
    // The first of mechanic1's tickets with this status and field stage.
    std::string mechanic1_ticket(const std::string& status, const std::string& stage = "") {
        const auto tickets = get_json("/tickets/sync", mechanic1)["tickets"];
        for (const auto& t : tickets) {
            // Ids are strings in the JSON, hence to_string. An empty stage matches any ticket with
            // the status, and a ticket without a fieldStage counts as having an empty one.
            if (t["status"] == status && t["assignedMechanicId"] == std::to_string(mechanic1.user_id) &&
                (stage.empty() || t.value("fieldStage", "") == stage)) {
                return t["id"];
            }
        }
        // Records the failure without stopping the test, which goes on with an empty id; the
        // failures that follow stem from this one.
        ADD_FAILURE() << "mechanic1 has no " << status << " " << stage << " ticket";
        return "";
    }
    HttpResult post_point(const std::string& id, const json& point, const SignIn& who) {
        return call("POST", "/trips/ticket/" + id + "/points", point, who);
    }
    // A failed ASSERT leaves only this helper, not the test that called it, so the test would
    // carry on with the clock unmoved.
    void set_clock(std::int64_t millis) {
        ASSERT_EQ(
            client.send_json("POST", "/api/v1/_test/clock", {{"now", velmo::iso_instant(millis)}}).status,
            200);
    }
    // The trip_point frames a socket gets within a couple of seconds (other frames skipped).
    static std::vector<json> trip_frames(LiveClient& socket) {
        // Reading stops at the first wait that brings no frame, so each call ends with one full
        // quiet wait. Frames read here are consumed, and a second call on the same socket does not
        // return them again.
        std::vector<json> out;
        while (const auto frame = socket.read(2)) {
            const auto parsed = json::parse(*frame);
            if (parsed["event"] == "trip_point") out.push_back(parsed["payload"]);
        }
        return out;
    }
};

}  // namespace

TEST_F(TripsTest, TheDemoTicketOnTheWayHasALiveTripNearItsObject) {
    const std::string id = mechanic1_ticket("in_progress", "enRoute");
    const auto road = get_json("/trips/ticket/" + id, dispatcher);
    EXPECT_EQ(road["ticketId"], id);
    EXPECT_TRUE(road["live"]);
    EXPECT_FALSE(road["handedOver"]);
    EXPECT_TRUE(road["trackingStopped"].is_null());
    EXPECT_EQ(road["mechanic"]["id"], std::to_string(mechanic1.user_id));
    // The checks below read fields of the point, and get would throw on a null one, so the test
    // stops here if there is no point.
    ASSERT_TRUE(road["point"].is_object()) << road;
    const auto& point = road["point"];
    EXPECT_EQ(point["routeVersion"], 1);
    EXPECT_TRUE(road["objectLat"].is_number() && road["objectLng"].is_number());
    // The last point is the closest one, a few hundred metres to a few kilometres out.
    EXPECT_GT(point["distanceM"].get<int>(), 100);
    EXPECT_LT(point["distanceM"].get<int>(), 3000);
    EXPECT_GE(point["etaMinutes"].get<int>(), 1);
    // The position must not lie in the future; one second of slack is allowed.
    EXPECT_LT(velmo::parse_iso_instant(point["at"].get<std::string>()).value(), velmo::now_millis() + 1000);

    // Mechanic1 sees his own; a ticket without a trip reads as an empty one.
    EXPECT_EQ(get_json("/trips/ticket/" + id, mechanic1)["point"], point);
    // An accepted ticket whose mechanic has not set off still answers 200. Its point and startedAt
    // are present but null, while the mechanic key is absent altogether, so clients have to handle
    // both forms.
    const std::string accepted = mechanic1_ticket("in_progress", "accepted");
    const auto none = get_json("/trips/ticket/" + accepted, dispatcher);
    EXPECT_FALSE(none["live"]);
    EXPECT_TRUE(none["point"].is_null());
    EXPECT_TRUE(none["startedAt"].is_null());
    EXPECT_FALSE(none.contains("mechanic"));
}

TEST_F(TripsTest, TheFirstPositionSetsOffAndPositionsReachOnlyThoseWhoSeeTheTicket) {
    // Both sockets are open before the first position is posted, so a missing frame means it was
    // not sent to that user, not that he connected late.
    auto watching = LiveClient::connect(server.port(), {"bearer", dispatcher.access});
    auto outsider = LiveClient::connect(server.port(), {"bearer", mechanic2.access});
    ASSERT_TRUE(watching && outsider);
    const std::string id = mechanic1_ticket("in_progress", "accepted");

    // No request changes the stage: posting a position on an accepted ticket is itself what moves
    // it to enRoute. The body has no "at", so the time comes from the server, and the frame is
    // later compared with the one in this response.
    const auto first = post_point(id, {{"lat", 55.75}, {"lng", 37.61}, {"heading", 90}}, mechanic1);
    ASSERT_EQ(first.status, 201) << first.body;
    EXPECT_EQ(first.json()["routeVersion"], 1);
    const auto ticket = get_json("/tickets/" + id, dispatcher);
    EXPECT_EQ(ticket["fieldStage"], "enRoute");
    EXPECT_TRUE(ticket.contains("enRouteAt"));
    EXPECT_EQ(ticket["timeline"].back()["title"], "В пути");

    // Five seconds back puts this point before the first one, which was posted a moment ago
    // without a time. It is still answered with 201, and its latitude of 55.76 against 55.75 lets
    // the checks below tell the two apart.
    const auto at = velmo::now_millis() - 5000;
    ASSERT_EQ(
        post_point(id, {{"lat", 55.76}, {"lng", 37.62}, {"at", velmo::iso_instant(at)}}, mechanic1).status,
        201);
    // Read after both posts, so a single frame proves that the second was held back and not merely
    // still on its way.
    const auto frames = trip_frames(*watching);
    ASSERT_EQ(frames.size(), 1u) << "the older second point is not sent";
    EXPECT_EQ(frames[0]["ticketId"], id);
    EXPECT_EQ(frames[0]["lat"], 55.75);
    EXPECT_EQ(frames[0]["lng"], 37.61);
    EXPECT_EQ(frames[0]["routeVersion"], 1);
    EXPECT_EQ(frames[0]["at"], first.json()["at"]);
    EXPECT_TRUE(trip_frames(*outsider).empty()) << "mechanic2 sees only his own tickets";

    // The older point is kept but does not replace the newest.
    const auto road = get_json("/trips/ticket/" + id, dispatcher);
    EXPECT_TRUE(road["live"]);
    EXPECT_EQ(road["point"]["lat"], 55.75);
    EXPECT_EQ(road["point"]["heading"], 90);
}

// The expected statuses separate the reasons for refusal: 404 when the caller may not see the
// ticket, 403 when he sees it but is not its mechanic, 400 for a bad position and 409 for a ticket
// at the wrong stage.
TEST_F(TripsTest, OnlyTheAssignedMechanicPostsPositionsOnATicketOnTheWay) {
    const std::string on_the_way = mechanic1_ticket("in_progress", "enRoute");
    const std::string on_site = mechanic1_ticket("in_progress", "onSite");
    const std::string fresh = mechanic1_ticket("new");
    // A valid position, so rows that use it can be refused only for the caller or the ticket's
    // stage.
    const json here{{"lat", 55.7}, {"lng", 37.6}};
    struct Case {
        const char* name;
        std::string method, path;
        // A null body marks a row that reads: the loop then sends a plain GET and does not look at
        // the method.
        json body;
        const SignIn* who;
        int status;
        std::string code;
    };
    // The rows with a bad position use the assigned mechanic and a ticket already on the way, so
    // nothing but the body can cause the 400. The time one hour ahead is taken when the table is
    // built.
    const std::vector<Case> cases{
        {"another mechanic", "POST", "/trips/ticket/" + on_the_way + "/points", here, &mechanic2, 404,
         "tickets/not_found"},
        {"the dispatcher", "POST", "/trips/ticket/" + on_the_way + "/points", here, &dispatcher, 403,
         "tickets/forbidden"},
        {"latitude out of range",
         "POST",
         "/trips/ticket/" + on_the_way + "/points",
         {{"lat", 91}, {"lng", 37.6}},
         &mechanic1,
         400,
         "request/invalid_field"},
        {"longitude missing",
         "POST",
         "/trips/ticket/" + on_the_way + "/points",
         {{"lat", 55.7}},
         &mechanic1,
         400,
         "request/invalid_field"},
        {"a moment ahead",
         "POST",
         "/trips/ticket/" + on_the_way + "/points",
         {{"lat", 55.7}, {"lng", 37.6}, {"at", velmo::iso_instant(velmo::now_millis() + 3'600'000)}},
         &mechanic1,
         400,
         "request/invalid_field"},
        {"a ticket not yet accepted", "POST", "/trips/ticket/" + fresh + "/points", here, &mechanic1, 409,
         "trips/not_en_route"},
        {"a ticket on site", "POST", "/trips/ticket/" + on_site + "/points", here, &mechanic1, 409,
         "trips/not_en_route"},
        {"an unknown ticket", "GET", "/trips/ticket/0b0e7f6e-1111-4c4c-8d8d-222222222222", nullptr,
         &dispatcher, 404, "tickets/not_found"},
        {"another company", "GET", "/trips/ticket/" + on_the_way, nullptr, &other, 404, "tickets/not_found"},
        {"another mechanic reads", "GET", "/trips/ticket/" + on_the_way, nullptr, &mechanic2, 404,
         "tickets/not_found"},
    };
    for (const auto& c : cases) {
        const auto res = c.body.is_null() ? client.get("/api/v1" + c.path, c.who->access)
                                          : call(c.method, c.path, c.body, *c.who);
        EXPECT_EQ(res.status, c.status) << c.name << ": " << res.body;
        // The code is compared only when the status matched, so a row with the wrong status
        // reports one failure, with the body in its message, instead of two.
        if (res.status == c.status) EXPECT_EQ(res.json()["code"], c.code) << c.name;
    }
}

// One story in which each step needs the state left by the one before: hand-over, new start, time
// limit, then the end of the trip. The steps cannot be reordered.
TEST_F(TripsTest, AHandedOverTripStartsAgainAndTrackingStopsAfterFourHours) {
    const std::string id = mechanic1_ticket("in_progress", "enRoute");
    ASSERT_EQ(call("PATCH", "/tickets/" + id, {{"assignedMechanicId", std::to_string(mechanic2.user_id)}},
                   dispatcher)
                  .status,
              200);
    // Reassigning the ticket does not move the trip. Until mechanic2 posts, it still names
    // mechanic1 and is only marked as handed over.
    const auto handed = get_json("/trips/ticket/" + id, dispatcher);
    EXPECT_TRUE(handed["handedOver"]);
    EXPECT_EQ(handed["mechanic"]["id"], std::to_string(mechanic1.user_id));

    EXPECT_EQ(post_point(id, {{"lat", 55.7}, {"lng", 37.6}}, mechanic1).status, 404)
        << "no longer his ticket";
    // The new mechanic's first position starts the route afresh: the version goes from 1 to 2 and
    // the hand-over mark is cleared.
    const auto taken = post_point(id, {{"lat", 55.71}, {"lng", 37.61}}, mechanic2);
    ASSERT_EQ(taken.status, 201) << taken.body;
    EXPECT_EQ(taken.json()["routeVersion"], 2);
    const auto restarted = get_json("/trips/ticket/" + id, dispatcher);
    EXPECT_FALSE(restarted["handedOver"]);
    EXPECT_EQ(restarted["mechanic"]["id"], std::to_string(mechanic2.user_id));
    EXPECT_EQ(restarted["point"]["lat"], 55.71);

    // Four hours after the new start the trip is no longer tracked; its last point stays.
    const auto started = velmo::parse_iso_instant(restarted["startedAt"].get<std::string>()).value();
    // (tokens expire across the jumps: sign in again after each)
    set_clock(started + 4 * 3'600'000 - 60'000);
    mechanic2 = sign_in(client, "mechanic2@demo.velmo.test");
    EXPECT_EQ(post_point(id, {{"lat", 55.72}, {"lng", 37.62}}, mechanic2).status, 201);
    // Exactly four hours after the start, with nothing added: the limit itself already counts as
    // stopped.
    set_clock(started + 4 * 3'600'000);
    mechanic2 = sign_in(client, "mechanic2@demo.velmo.test");
    dispatcher = sign_in(client, "dispatcher@demo.velmo.test");
    const auto stopped = get_json("/trips/ticket/" + id, dispatcher);
    EXPECT_FALSE(stopped["live"]);
    EXPECT_EQ(stopped["trackingStopped"], "timeout");
    // This is the position accepted one minute before the limit, so stopping the tracking does not
    // clear the last point.
    EXPECT_EQ(stopped["point"]["lat"], 55.72);
    EXPECT_TRUE(stopped["point"]["overdue"]) << "the promised arrival passed long ago";
    // The ticket is still on the way and the caller is its mechanic, so the refusal has its own
    // code, different from the "trips/not_en_route" of a wrong stage.
    const auto refused = post_point(id, {{"lat", 55.73}, {"lng", 37.63}}, mechanic2);
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(refused.json()["code"], "trips/tracking_stopped");

    // A trip that ended on arrival is not reported as stopped.
    ASSERT_EQ(call("PATCH", "/tickets/" + id, {{"status", "waiting"}}, mechanic2).status, 200);
    // The same trip read "timeout" a moment ago, so the reason is not fixed once the limit has
    // passed: it goes back to null when the ticket moves to waiting.
    EXPECT_TRUE(get_json("/trips/ticket/" + id, dispatcher)["trackingStopped"].is_null());
}

TEST_F(TripsTest, TheTestRoutePostsAsTheAssignedMechanic) {
    const std::string id = mechanic1_ticket("in_progress", "enRoute");
    // Sent without a token, so the position is not tied to a signed-in user; the ticket id in the
    // body is all that leads to the mechanic.
    const auto res = client.send_json("POST", "/api/v1/_test/trips/point",
                                      {{"ticketId", id}, {"lat", 55.8}, {"lng", 37.7}});
    ASSERT_EQ(res.status, 201) << res.body;
    EXPECT_EQ(get_json("/trips/ticket/" + id, dispatcher)["point"]["lat"], 55.8);
    // The coordinates are in range, so the unknown ticket id alone causes the 404.
    EXPECT_EQ(
        client
            .send_json("POST", "/api/v1/_test/trips/point", {{"ticketId", "missing"}, {"lat", 1}, {"lng", 1}})
            .status,
        404);
}
