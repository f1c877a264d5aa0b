// The update stream, long polling and presence over HTTP and the live socket.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "support/api.h"

using namespace velmo::test;
using namespace std::chrono_literals;

namespace {

const std::string kAdmin = "admin@demo.velmo.test";
const std::string kDispatcher = "dispatcher@demo.velmo.test";

struct UpdatesTest : ApiTest {
    // Appends `count` updates to a person's stream through the test switch; returns the new number.
    std::int64_t append(const std::string& login, int count = 1, bool announce = true) {
        // The person is named by login and company in the body, and no access token is sent, so a
        // test can add to a stream without signing in as its owner.
        const auto res = client.send_json(
            "POST", "/api/v1/_test/updates",
            {{"login", login}, {"company", "demo"}, {"count", count}, {"announce", announce}});
        EXPECT_EQ(res.status, 200) << res.body;
        return res.json().at("pts").get<std::int64_t>();
    }

    // Reading with at() throws when a key is missing, so an answer without "updates" fails the
    // test instead of passing as an empty list.
    std::vector<std::int64_t> numbers(const nlohmann::json& answer) {
        std::vector<std::int64_t> out;
        for (const auto& u : answer.at("updates")) out.push_back(u.at("pts").get<std::int64_t>());
        return out;
    }
};

TEST_F(UpdatesTest, DifferencesComeInSlicesAndTooLongPastTheLimit) {
    const auto admin = sign_in(client, kAdmin);
    const auto dispatcher = sign_in(client, kDispatcher);
    EXPECT_EQ(client.get("/api/v1/updates/state", admin.access).json().at("pts"), 0);
    EXPECT_EQ(append(kAdmin, 3), 3);

    // pts is the last number the client already has and is itself left out, so pts=1 returns 2 and
    // 3.
    auto diff = client.get("/api/v1/updates/difference?pts=1&pts_total_limit=100000", admin.access).json();
    EXPECT_EQ(numbers(diff), (std::vector<std::int64_t>{2, 3}));
    EXPECT_EQ(diff.at("state").at("pts"), 3);
    EXPECT_EQ(diff.at("slice"), false);
    EXPECT_EQ(diff.at("tooLong"), false);
    // The whole object is compared, so a field that appears for an update without a payload or a
    // chat would fail here.
    EXPECT_EQ(diff.at("updates").at(0), (nlohmann::json{{"pts", 2}, {"ptsCount", 1}, {"kind", "test"}}));

    // When the limit cuts the list, state holds the last number returned, 2, and not the newest,
    // 3. A client that goes on from state then gets update 3 next; with 3 in state it would skip
    // it.
    diff = client.get("/api/v1/updates/difference?pts=0&limit=2", admin.access).json();
    EXPECT_EQ(numbers(diff), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(diff.at("slice"), true);
    EXPECT_EQ(diff.at("state").at("pts"), 2);

    // Two different cases end in tooLong: three missed updates exceed the total limit of 2, and
    // the client's number 9 is ahead of the stream's 3. Both return no updates and the current
    // number, from which the client can start again.
    for (const auto* target :
         {"/api/v1/updates/difference?pts=0&pts_total_limit=2", "/api/v1/updates/difference?pts=9"}) {
        diff = client.get(target, admin.access).json();
        EXPECT_EQ(diff.at("tooLong"), true) << target;
        EXPECT_EQ(diff.at("state").at("pts"), 3) << target;
        EXPECT_TRUE(diff.at("updates").empty()) << target;
    }

    // Another person's stream is their own.
    EXPECT_EQ(client.get("/api/v1/updates/state", dispatcher.access).json().at("pts"), 0);
    for (const auto* target : {"/api/v1/updates/difference", "/api/v1/updates/difference?pts=-1",
                               "/api/v1/updates/poll?timeout=0", "/api/v1/updates/poll?session=a%20b"}) {
        EXPECT_EQ(client.get(target, admin.access).status, 400) << target;
    }
}

TEST_F(UpdatesTest, APollIsHeldUntilAnUpdateOrAnEventArrives) {
    const auto admin = sign_in(client, kAdmin);
    // The first poll of a session is answered at once despite its timeout of 25. It has to come
    // first here, or the poll meant to be held below would itself return immediately.
    const auto first = client.get("/api/v1/updates/poll?pts=0&timeout=25&session=tab-1", admin.access);
    ASSERT_EQ(first.status, 200) << first.body;
    EXPECT_EQ(first.json().at("events"), nlohmann::json::array());

    // Each held poll runs on its own thread with its own connection, which leaves the shared
    // client free for the requests that wake it. A future from std::async waits in its destructor,
    // so a test that fails early still lasts until the poll returns.
    const auto held = [&](const std::string& target) {
        return std::async(std::launch::async, [this, target, token = admin.access] {
            HttpClient own(server.port());
            const auto started = std::chrono::steady_clock::now();
            auto res = own.get(target, token);
            return std::pair{res, std::chrono::steady_clock::now() - started};
        });
    };

    auto poll = held("/api/v1/updates/poll?pts=0&timeout=25&session=tab-1");
    // Still waiting after 300 ms shows that the poll is really held; without this check an
    // immediate answer would pass as well.
    EXPECT_EQ(poll.wait_for(300ms), std::future_status::timeout);
    append(kAdmin, 2);
    ASSERT_EQ(poll.wait_for(5s), std::future_status::ready);
    auto [res, took] = poll.get();
    // Far below the timeout of 25 seconds, so the update ended the hold and not the clock.
    EXPECT_LT(took, 10s);
    auto answer = res.json();
    EXPECT_EQ(numbers(answer), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(answer.at("state").at("pts"), 2);

    // pts=2 is the newest number, so nothing is pending. With a lower number the poll would return
    // updates 1 and 2 at once instead of waiting for the event.
    poll = held("/api/v1/updates/poll?pts=2&timeout=25&session=tab-1");
    EXPECT_EQ(poll.wait_for(300ms), std::future_status::timeout);
    const auto me = client.get("/api/v1/users/me", admin.access).json();
    // The name is set to the value it already has: the profile stays as it was, yet the request
    // still produces the event that the held poll is waiting for.
    ASSERT_EQ(client.send_json("PATCH", "/api/v1/users/me", {{"name", me.at("name")}}, admin.access).status,
              200);
    ASSERT_EQ(poll.wait_for(5s), std::future_status::ready);
    answer = poll.get().first.json();
    ASSERT_EQ(answer.at("events").size(), 1u);
    EXPECT_EQ(answer.at("events").at(0).at("event"), "resource_changed");
    EXPECT_FALSE(answer.contains("updates"));

    // A short hold runs out with nothing.
    const auto quiet = client.get("/api/v1/updates/poll?pts=2&timeout=1&session=tab-1", admin.access);
    // With no news the answer is only an empty events list. It has neither updates nor state, so a
    // client keeps the number it had.
    EXPECT_EQ(quiet.json(), (nlohmann::json{{"events", nlohmann::json::array()}}));

    // An event posted over HTTP gets its reply in the response itself and not through the next
    // poll, and the payload comes back with the same id.
    const auto sent = client.send_json("POST", "/api/v1/updates/events?session=tab-1",
                                       {{"event", "ping"}, {"payload", {{"id", 3}}}}, admin.access);
    EXPECT_EQ(sent.json().at("events"),
              (nlohmann::json::array({{{"event", "pong"}, {"payload", {{"id", 3}}}}})));
}

TEST_F(UpdatesTest, AChatBoxHasItsOwnNumbersAndOnlyItsMembersReadIt) {
    const auto admin = sign_in(client, kAdmin);
    const auto dispatcher = sign_in(client, kDispatcher);
    // Only the admin is made a member. The dispatcher belongs to the same company, so the refusal
    // below depends on membership of the chat and not on the company.
    const auto res =
        client.send_json("POST", "/api/v1/_test/chat-updates",
                         {{"company", "demo"}, {"chatId", "c7"}, {"members", {kAdmin}}, {"count", 3}});
    ASSERT_EQ(res.status, 200) << res.body;

    const auto state = client.get("/api/v1/updates/state", admin.access).json();
    EXPECT_EQ(state.at("boxes"), (nlohmann::json{{"c7", 3}}));
    // Joining adds a single chat_new to the member's own stream, and the three chat updates stay
    // in the box. Its boxPts of 0 is the number to start reading the box from, which yields all
    // three.
    const auto joined = client.get("/api/v1/updates/difference?pts=0", admin.access).json().at("updates");
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined.at(0).at("kind"), "chat_new");
    EXPECT_EQ(joined.at(0).at("payload").at("boxPts"), 0);

    const auto diff =
        client.get("/api/v1/updates/channel_difference?chat_id=c7&pts=1&limit=100", admin.access);
    EXPECT_EQ(numbers(diff.json()), (std::vector<std::int64_t>{2, 3}));
    EXPECT_EQ(diff.json().at("timeout"), 30);
    // An existing chat answers 403 to someone who isn't a member, while a chat that doesn't exist
    // answers 404.
    EXPECT_EQ(
        client.get("/api/v1/updates/channel_difference?chat_id=c7&pts=0&limit=100", dispatcher.access).status,
        403);
    EXPECT_EQ(
        client.get("/api/v1/updates/channel_difference?chat_id=c8&pts=0&limit=100", admin.access).status,
        404);
    EXPECT_TRUE(client.get("/api/v1/updates/state", dispatcher.access).json().at("boxes").empty());
}

TEST_F(UpdatesTest, PresenceComesFromTheSocketsAndPollsOfTheCompany) {
    const auto admin = sign_in(client, kAdmin);
    const auto dispatcher = sign_in(client, kDispatcher);
    const auto stranger = sign_in(client, "admin@podem.velmo.test");
    // The list mixes a colleague, a person of another company and something that isn't a number.
    // The last two are left out of the answer without failing the request.
    const auto ids = std::to_string(dispatcher.user_id) + "," + std::to_string(stranger.user_id) + ",x";

    // Signing in doesn't make anyone online: the dispatcher has a token by now but no socket or
    // poll, hence offline with a null lastSeen.
    auto presence = client.get("/api/v1/users/presence?user_ids=" + ids, admin.access).json();
    EXPECT_EQ(
        presence,
        (nlohmann::json{{std::to_string(dispatcher.user_id), {{"online", false}, {"lastSeen", nullptr}}}}));

    auto socket = LiveClient::connect(server.port(), {"bearer", dispatcher.access});
    ASSERT_NE(socket, nullptr);
    // Waiting for a frame proves that the server has taken up the socket. Asking for presence
    // straight after connecting could run ahead of it.
    socket->send(R"({"event":"ping","payload":{"id":1}})");
    ASSERT_TRUE(socket->read());
    presence = client.get("/api/v1/users/presence?user_ids=" + ids, admin.access).json();
    EXPECT_EQ(presence.at(std::to_string(dispatcher.user_id)).at("online"), true);
    EXPECT_FALSE(presence.contains(std::to_string(stranger.user_id)));

    socket.reset();
    // The server notices the closed socket in its own time, so presence is asked for repeatedly.
    // The deadline keeps the loop finite, and the check after it fails if the person is still
    // online.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    do {
        presence = client.get("/api/v1/users/presence?user_ids=" + ids, admin.access).json();
    } while (presence.at(std::to_string(dispatcher.user_id)).at("online") == true &&
             std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(presence.at(std::to_string(dispatcher.user_id)).at("online"), false);
    EXPECT_TRUE(presence.at(std::to_string(dispatcher.user_id)).at("lastSeen").is_string());
}

TEST(UpdatesSwitchTest, TheWebSocketCanBeRefusedAndAllowedAgain) {
    // This test starts its own server because the refusal is set on the command line, which the
    // shared fixture doesn't do.
    ServerProcess server({"--refuse-websocket"});
    HttpClient client(server.port());
    const auto admin = sign_in(client, kAdmin);
    int status = 0;
    // The token is valid, so the 503 comes from the switch and not from the sign-in.
    EXPECT_EQ(LiveClient::connect(server.port(), {"bearer", admin.access}, &status), nullptr);
    EXPECT_EQ(status, 503);

    // The switch takes effect in the running server: the same token connects right after it.
    ASSERT_EQ(client.send_json("POST", "/api/v1/_test/live", {{"websocket", "allowed"}}).status, 204);
    auto socket = LiveClient::connect(server.port(), {"bearer", admin.access});
    ASSERT_NE(socket, nullptr);

    // Refusing again closes the open sockets, so their clients fall back to long polling.
    ASSERT_EQ(client.send_json("POST", "/api/v1/_test/live", {{"websocket", "refused"}}).status, 204);
    EXPECT_EQ(socket->read(3), std::nullopt);
    EXPECT_EQ(LiveClient::connect(server.port(), {"bearer", admin.access}, &status), nullptr);
}

}  // namespace
