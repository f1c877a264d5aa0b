// Access ends at once: a password change, a reused refresh token, a disabled person and a suspended
// company end their sessions and close their live sockets and held long polls.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "support/api.h"

using namespace velmo::test;
using namespace std::chrono_literals;

namespace {

const std::string kMechanic = "mechanic1@demo.velmo.test";

// A long poll of its own connection that the server holds (the first poll of a client is answered at
// once, so that one goes first).
std::future<HttpResult> held_poll(unsigned short port, const std::string& token) {
    HttpClient first(port);
    EXPECT_EQ(first.get("/api/v1/updates/poll?timeout=25&session=tab-1", token).status, 200);
    return std::async(std::launch::async, [port, token] {
        HttpClient own(port);
        return own.get("/api/v1/updates/poll?timeout=25&session=tab-1", token);
    });
}

std::unique_ptr<LiveClient> socket_of(unsigned short port, const SignIn& who) {
    auto socket = LiveClient::connect(port, {"bearer", who.access});
    EXPECT_NE(socket, nullptr);
    return socket;
}

bool still_open(LiveClient& socket) {
    socket.send(R"({"event":"ping","payload":{"id":1}})");
    while (const auto frame = socket.read()) {
        if (nlohmann::json::parse(*frame)["event"] == "pong") return true;
    }
    return false;
}

HttpResult refresh(HttpClient& client, const std::string& token) {
    return client.send_json("POST", "/api/v1/auth/refresh", {{"refresh_token", token}});
}

}  // namespace

using SessionEndTest = ApiTest;

TEST_F(SessionEndTest, APasswordChangeEndsTheOtherSessionsAndClosesTheirSocketsAndPolls) {
    const auto here = sign_in(client, kMechanic);
    const auto there = sign_in(client, kMechanic);
    const auto colleague = sign_in(client, "mechanic2@demo.velmo.test");
    auto here_socket = socket_of(server.port(), here);
    auto there_socket = socket_of(server.port(), there);
    auto colleague_socket = socket_of(server.port(), colleague);
    // A poll may be answered at once by an unrelated update of the demo data; poll again until one is held.
    auto there_poll = held_poll(server.port(), there.access);
    for (int tries = 0; tries < 5 && there_poll.wait_for(300ms) == std::future_status::ready; ++tries) {
        there_poll = held_poll(server.port(), there.access);
    }
    ASSERT_EQ(there_poll.wait_for(300ms), std::future_status::timeout);

    ASSERT_EQ(client
                  .send_json("POST", "/api/v1/users/me/change-password",
                             {{"oldPassword", kDemoPassword}, {"newPassword", "Новый-пароль-1"}}, here.access)
                  .status,
              204);

    EXPECT_TRUE(there_socket->closed_by_server());
    ASSERT_EQ(there_poll.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(there_poll.get().status, 401);
    EXPECT_EQ(client.get("/api/v1/users/me", there.access).status, 401);
    EXPECT_EQ(refresh(client, there.refresh).status, 401);
    int status = 0;
    EXPECT_EQ(LiveClient::connect(server.port(), {"bearer", there.access}, &status), nullptr);
    EXPECT_EQ(status, 401);

    // The device that changed it stays signed in, and other people are untouched.
    EXPECT_EQ(client.get("/api/v1/users/me", here.access).status, 200);
    EXPECT_EQ(refresh(client, here.refresh).status, 200);
    EXPECT_TRUE(still_open(*here_socket));
    EXPECT_TRUE(still_open(*colleague_socket));
}

TEST(SessionEndRefresh, ARefreshTokenUsedAgainAfterTheGraceWindowEndsItsSession) {
    ServerProcess server({"--refresh-grace", "1"});
    HttpClient client(server.port());
    const auto me = sign_in(client, kMechanic);
    const auto other_device = sign_in(client, kMechanic);
    const auto renewed = refresh(client, me.refresh);
    ASSERT_EQ(renewed.status, 200);
    const std::string access = renewed.json()["access_token"];
    auto socket = LiveClient::connect(server.port(), {"bearer", access});
    ASSERT_NE(socket, nullptr);

    std::this_thread::sleep_for(2100ms);
    const auto stale = refresh(client, me.refresh);
    EXPECT_EQ(stale.status, 401);
    EXPECT_EQ(stale.json()["code"], "auth/refresh_token_reused");
    // Whoever holds the newer tokens is signed out too: nobody can tell which copy is the thief's.
    EXPECT_TRUE(socket->closed_by_server());
    EXPECT_EQ(client.get("/api/v1/users/me", access).status, 401);
    EXPECT_EQ(refresh(client, renewed.json()["refresh_token"]).status, 401);
    // The person's other sessions stay.
    EXPECT_EQ(client.get("/api/v1/users/me", other_device.access).status, 200);
}

TEST_F(SessionEndTest, DisablingAPersonOrSuspendingACompanyClosesTheirConnections) {
    const auto mechanic = sign_in(client, kMechanic);
    const auto admin = sign_in(client, "admin@demo.velmo.test");
    const auto elsewhere = sign_in(client, "admin@podem.velmo.test");
    auto mechanic_socket = socket_of(server.port(), mechanic);
    auto admin_socket = socket_of(server.port(), admin);
    auto elsewhere_socket = socket_of(server.port(), elsewhere);
    auto mechanic_poll = held_poll(server.port(), mechanic.access);

    ASSERT_EQ(
        client.send_json("POST", "/api/v1/_test/users", {{"login", kMechanic}, {"disabled", true}}).status,
        204);
    EXPECT_TRUE(mechanic_socket->closed_by_server());
    ASSERT_EQ(mechanic_poll.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(mechanic_poll.get().status, 401);
    EXPECT_TRUE(still_open(*admin_socket));

    auto admin_poll = held_poll(server.port(), admin.access);
    ASSERT_EQ(
        client.send_json("POST", "/api/v1/_test/companies/demo/status", {{"status", "suspended"}}).status,
        204);
    EXPECT_TRUE(admin_socket->closed_by_server());
    ASSERT_EQ(admin_poll.wait_for(5s), std::future_status::ready);
    const auto answer = admin_poll.get();
    EXPECT_EQ(answer.status, 403);
    EXPECT_EQ(answer.json()["code"], "tenant_suspended");
    EXPECT_TRUE(still_open(*elsewhere_socket));
}
