// Handlers run on worker threads, so one that waits (password hashing, storage, disk) leaves the network
// thread free: shown with a test handler that holds until released, on a single network thread.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/api.h"

using namespace velmo::test;
using nlohmann::json;

TEST(Workers, AHeldHandlerLeavesTheServerAnswering) {
    ServerProcess server({"--threads", "1", "--workers", "2"});
    HttpClient client(server.port());
    const auto holding = [&] { return client.get("/api/v1/_test/hold").json()["holding"].get<int>(); };

    HttpResult held;
    std::thread holder([&, port = server.port()] {
        held = HttpClient(port).send_json("POST", "/api/v1/_test/hold", json::object());
    });
    for (int i = 0; i < 500 && holding() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int held_before = holding();
    EXPECT_EQ(held_before, 1);
    if (held_before == 1) {
        EXPECT_EQ(client.get("/healthz").status, 200);
        const auto me = sign_in(client, "mechanic2@demo.velmo.test");  // password hashing, storage
        EXPECT_EQ(client.get("/api/v1/users/me", me.access).status, 200);
        // Still held: the answers above did not wait for it to end.
        EXPECT_EQ(holding(), 1);
    }

    EXPECT_EQ(client.send_json("POST", "/api/v1/_test/hold/release", json::object()).status, 204);
    holder.join();
    EXPECT_EQ(held.status, 200);
    EXPECT_EQ(held.json()["released"], true);
}

TEST(Workers, WithoutWorkersTheNetworkThreadsRunTheHandlers) {
    ServerProcess server({"--workers", "0"});
    HttpClient client(server.port());
    const auto me = sign_in(client, "mechanic2@demo.velmo.test");
    EXPECT_EQ(client.get("/api/v1/users/me", me.access).status, 200);
    EXPECT_EQ(client.get("/healthz").status, 200);
}
