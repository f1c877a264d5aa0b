// The live socket: token check, subprotocol, ping and pong, and events that reach only their people.
#include <gtest/gtest.h>

#include "support/api.h"

using namespace velmo::test;

namespace {

// No frame becomes a null value, which callers can test with is_null(). A frame that is not JSON
// makes parse throw, which fails the test.
nlohmann::json parse(const std::optional<std::string>& frame) {
    return frame ? nlohmann::json::parse(*frame) : nlohmann::json();
}

// Frames until the pong of a fresh ping: everything sent to this socket before the ping was answered,
// except colleagues coming online (the sockets of a test open one after another).
std::vector<nlohmann::json> frames_before_pong(LiveClient& socket, int id) {
    // The id marks this ping, so a pong left from an earlier call on the same socket does not end
    // the loop. The tests pass 1 first and 2 after the change.
    socket.send(nlohmann::json{{"event", "ping"}, {"payload", {{"id", id}}}}.dump());
    std::vector<nlohmann::json> frames;
    while (true) {
        const auto frame = parse(socket.read());
        if (frame.is_null()) {
            // Without this return a silent socket would keep the loop going. ADD_FAILURE is used
            // because the fatal gtest macros cannot be used in a function that returns a value.
            ADD_FAILURE() << "no pong";
            return frames;
        }
        if (frame["event"] == "pong" && frame["payload"]["id"] == id) return frames;
        // Presence frames depend on which other sockets open meanwhile, so counting them would
        // make the size checks depend on timing.
        if (frame["event"] != "presence_update") frames.push_back(frame);
    }
}

// Looks at the resource as well as the event name: a resource_changed for something else does not
// count.
bool has_capabilities_change(const std::vector<nlohmann::json>& frames) {
    for (const auto& f : frames) {
        if (f["event"] == "resource_changed" && f["payload"]["resource"] == "capabilities") return true;
    }
    return false;
}

}  // namespace

using LiveTest = ApiTest;

TEST_F(LiveTest, TheSocketNeedsAValidTokenAndSelectsBearer) {
    const auto me = sign_in(client, "dispatcher@demo.velmo.test");
    struct Case {
        std::vector<std::string> protocols;
        int status;
    };
    // Each row breaks one thing: no protocols at all, no token after "bearer", an unreadable
    // token, the wrong word before a good token, and a good token with one character added.
    for (const auto& c : std::vector<Case>{{{}, 401},
                                           {{"bearer"}, 401},
                                           {{"bearer", "not-a-token"}, 401},
                                           {{"token", me.access}, 401},
                                           {{"bearer", me.access + "x"}, 401}}) {
        // Reset for every case, so a status left from the previous connection cannot satisfy the
        // check.
        int status = 0;
        EXPECT_EQ(LiveClient::connect(server.port(), c.protocols, &status), nullptr);
        EXPECT_EQ(status, c.status);
    }
    int status = 0;
    auto socket = LiveClient::connect(server.port(), {"bearer", me.access}, &status);
    ASSERT_NE(socket, nullptr) << status;
    EXPECT_EQ(status, 101);
    EXPECT_EQ(socket->selected_protocol(), "bearer");

    // Unreadable frames and unknown events are ignored; the socket keeps working.
    socket->send("not json");
    socket->send(R"({"event":"typing","payload":{"chat_id":1,"typing":true}})");
    socket->send(R"({"event":"ping","payload":{"id":7}})");
    // The first frame read must be the pong. An answer to either of the two frames before it would
    // arrive here instead and break the comparison.
    const auto pong = parse(socket->read());
    EXPECT_EQ(pong, (nlohmann::json{{"event", "pong"}, {"payload", {{"id", 7}}}}));
    socket->send(R"({"event":"ping","id":"top-level"})");
    // The id may also stand beside the event and be a string; the answer still carries it inside
    // payload.
    EXPECT_EQ(parse(socket->read())["payload"]["id"], "top-level");
}

TEST_F(LiveTest, ARoleChangeReachesThatPersonAndNobodyElse) {
    const auto admin = sign_in(client, "admin@demo.velmo.test");
    const auto mechanic = sign_in(client, "mechanic1@demo.velmo.test");
    const auto colleague = sign_in(client, "mechanic2@demo.velmo.test");
    const auto other_company = sign_in(client, "admin@podem.velmo.test");

    auto mechanic_socket = LiveClient::connect(server.port(), {"bearer", mechanic.access});
    // Same token as the first socket: one person with two connections, and both must get the
    // event.
    auto mechanic_second_tab = LiveClient::connect(server.port(), {"bearer", mechanic.access});
    auto colleague_socket = LiveClient::connect(server.port(), {"bearer", colleague.access});
    auto other_socket = LiveClient::connect(server.port(), {"bearer", other_company.access});
    ASSERT_TRUE(mechanic_socket && mechanic_second_tab && colleague_socket && other_socket);
    // Make sure every socket is attached before the change.
    for (auto* s :
         {mechanic_socket.get(), mechanic_second_tab.get(), colleague_socket.get(), other_socket.get()}) {
        // An answered ping proves the socket is attached and drains what came earlier, so frames
        // read with id 2 date from after this point.
        EXPECT_TRUE(frames_before_pong(*s, 1).empty());
    }

    const auto res = client.send_json("PUT", "/api/v1/users/" + std::to_string(mechanic.user_id) + "/roles",
                                      {{"roles", {"mechanic", "dispatcher"}}}, admin.access);
    // The pings below go out only after this answer. The helper relies on the change event being
    // sent ahead of the pong.
    ASSERT_EQ(res.status, 200) << res.body;

    EXPECT_TRUE(has_capabilities_change(frames_before_pong(*mechanic_socket, 2)));
    EXPECT_TRUE(has_capabilities_change(frames_before_pong(*mechanic_second_tab, 2)));
    const auto colleague_frames = frames_before_pong(*colleague_socket, 2);
    EXPECT_FALSE(has_capabilities_change(colleague_frames));
    // Exactly one frame, and not a capabilities one: colleagues get a different event from the
    // person whose roles changed.
    EXPECT_EQ(colleague_frames.size(), 1u) << "the company hears that its team changed";
    EXPECT_TRUE(frames_before_pong(*other_socket, 2).empty()) << "another company hears nothing";
}
