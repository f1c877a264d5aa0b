// The API layer without a network: who may call test routes, repeats of a write while the first still
// runs, creates keyed by the client's id, and lockouts that grow.
#include <gtest/gtest.h>

#include <future>
#include <nlohmann/json.hpp>

#include "app/area.h"
#include "common/clock.h"
#include "http/api.h"
#include "http/errors.h"
#include "http/json.h"
#include "signin/throttle.h"
#include "store/migrations.h"
#include "store/sqlite_database.h"
#include "support/server_process.h"

namespace {

// Every area's schema, as the server builds it.
void migrate_all(velmo::store::Database& db, const std::filesystem::path& data) {
    // Default options and an empty link origin will do, since only the areas' migrations are used
    // here.
    const velmo::Options options;
    const std::string link_origin;
    velmo::store::migrate(db, velmo::app::all_migrations(velmo::app::areas({options, data, link_origin})));
}

}  // namespace

using namespace std::chrono_literals;
using velmo::http::Request;
using velmo::http::Response;

namespace {

// By default both the remote address and the host are loopback, so a test names them only when
// they matter.
Request request(std::string method, std::string path, std::string remote = "127.0.0.1",
                std::string host = "127.0.0.1:8787") {
    Request r;
    r.method = std::move(method);
    r.path = std::move(path);
    r.target = r.path;
    r.remote = std::move(remote);
    r.headers["host"] = std::move(host);
    return r;
}

// An empty key leaves the header out altogether, which is how a test sends a write without an
// idempotency key.
Request json_request(std::string method, std::string path, const nlohmann::json& body,
                     const std::string& key = "") {
    Request r = request(std::move(method), std::move(path));
    r.headers["content-type"] = "application/json";
    r.headers["authorization"] = "Bearer member";
    if (!key.empty()) r.headers["idempotency-key"] = key;
    r.body = body.dump();
    return r;
}

// The order of the members matters: the database file lives in dir, and idempotency works on db,
// so each is built after what it needs and destroyed before it. The constructor body runs once all
// three exist, so the schema is in place before a test starts.
struct ApiGuardTest : ::testing::Test {
    ApiGuardTest() { migrate_all(db, dir.path()); }

    // Accepts whatever token comes and answers with the same caller, so requests in a test count
    // as one person's. The fixture's idempotency is passed in so that a test can adjust it, as
    // with the wait limit.
    velmo::http::Api api(const velmo::http::Router& router) {
        return {{}, router, [](std::string_view) { return velmo::http::Caller{1, "demo", 1}; }, idempotency};
    }

    velmo::test::TempDir dir;
    velmo::store::SqliteDatabase db{dir.path() / "velmo.db"};
    velmo::http::Idempotency idempotency{db};
};

TEST_F(ApiGuardTest, TestRoutesServeLoopbackCallersOnly) {
    velmo::http::Router router;
    router.add("POST", "/_test/users", velmo::http::Access::TestControl,
               [](velmo::http::Call&) { return velmo::http::no_content(); });
    auto served = api(router);
    struct Case {
        const char* remote;
        const char* host;
        int status;
    };
    // Both the remote address and the host must be loopback. The rows cover IPv6, IPv4 mapped into
    // IPv6, and a host with or without a port; the last one shows that a name merely beginning
    // with the loopback address is refused. 204 comes from the handler, 403 from the check before
    // it.
    for (const auto& c : std::vector<Case>{
             {"127.0.0.1", "127.0.0.1:8787", 204},
             {"127.0.0.1", "localhost:8787", 204},
             {"::1", "[::1]:8787", 204},
             {"::ffff:127.0.0.1", "127.0.0.1", 204},
             {"192.0.2.7", "127.0.0.1:8787", 403},
             {"::ffff:192.0.2.7", "127.0.0.1:8787", 403},
             {"10.0.0.1", "10.0.0.1:8787", 403},
             // A page whose name was pointed at this machine sends its own name.
             {"127.0.0.1", "evil.example:8787", 403},
             {"127.0.0.1", "127.0.0.1.evil.example", 403},
         }) {
        const auto answer = served.handle(request("POST", "/api/v1/_test/users", c.remote, c.host));
        EXPECT_EQ(answer.status, c.status) << c.remote << " " << c.host;
        if (c.status == 403) EXPECT_NE(answer.body.find("request/loopback_only"), std::string::npos);
    }
}

TEST_F(ApiGuardTest, ARepeatWhileTheFirstRunsWaitsAndReplaysItsAnswer) {
    std::promise<void> started;
    std::promise<void> release;
    auto released = release.get_future().share();
    int runs = 0;
    velmo::http::Router router;
    router.add("POST", "/things", velmo::http::Access::Member, [&](velmo::http::Call&) {
        // Only the first run blocks. If the repeat wrongly reached the handler, it would return at
        // once with run 2 and fail the checks below instead of hanging; it would also not set the
        // promise twice, which throws.
        if (++runs == 1) {
            started.set_value();
            released.wait();
        }
        return velmo::http::json_response(201, {{"run", runs}});
    });
    auto served = api(router);
    const auto call = json_request("POST", "/api/v1/things", {{"name", "a"}}, "key-1");
    // The async policy forces a separate thread. A deferred call would not start until get(), and
    // the wait for started on the next line would never end.
    auto first = std::async(std::launch::async, [&] { return served.handle(call); });
    // The repeat is sent only once the first is known to be inside the handler, so the two surely
    // overlap.
    started.get_future().wait();
    auto repeat = std::async(std::launch::async, [&] { return served.handle(call); });
    EXPECT_EQ(repeat.wait_for(200ms), std::future_status::timeout) << "the repeat waits for the first";
    release.set_value();
    const Response one = first.get();
    const Response two = repeat.get();
    EXPECT_EQ(one.status, 201);
    EXPECT_EQ(two.status, 201);
    // The same body with a single run proves that the second answer was the stored one, not a new
    // result.
    EXPECT_EQ(two.body, one.body);
    EXPECT_EQ(two.get("Idempotent-Replayed").value_or(""), "true");
    EXPECT_EQ(runs, 1);
}

TEST_F(ApiGuardTest, OnlySuccessIsKeptAndAWaitIsBounded) {
    std::promise<void> started;
    std::promise<void> release;
    auto released = release.get_future().share();
    bool hold = false;
    velmo::http::Router router;
    router.add("POST", "/things", velmo::http::Access::Member, [&](velmo::http::Call& call) {
        const auto body = velmo::http::json_body(call.request);
        if (hold) {
            // Cleared by the held request itself, so only one run stops here.
            hold = false;
            started.set_value();
            released.wait();
        }
        if (body.value("name", "").empty()) {
            throw velmo::http::errors::invalid_field("name", "Укажите название.");
        }
        return velmo::http::json_response(201, {{"name", body["name"]}});
    });
    auto served = api(router);

    // A refused request is not kept: the corrected one goes through under the same key.
    EXPECT_EQ(served.handle(json_request("POST", "/api/v1/things", {{"name", ""}}, "k")).status, 400);
    const auto fixed = served.handle(json_request("POST", "/api/v1/things", {{"name", "b"}}, "k"));
    EXPECT_EQ(fixed.status, 201);
    EXPECT_FALSE(fixed.get("Idempotent-Replayed"));
    // The key now holds the answer for the name "b", so the same key with a different body is
    // refused rather than given that answer.
    EXPECT_EQ(served.handle(json_request("POST", "/api/v1/things", {{"name", "c"}}, "k")).status, 422);

    // A repeat waits only so long for a first that hangs.
    idempotency.set_wait_limit(100ms);
    hold = true;
    const auto slow = json_request("POST", "/api/v1/things", {{"name", "d"}}, "slow");
    auto first = std::async(std::launch::async, [&] { return served.handle(slow); });
    started.get_future().wait();
    // The same key and body, sent from the test's own thread while the first is still held: after
    // 100 ms it gives up with 409.
    const auto waited = served.handle(slow);
    EXPECT_EQ(waited.status, 409);
    EXPECT_NE(waited.body.find("request/idempotency_in_progress"), std::string::npos);
    // Released only after the repeat has given up. The first then ends normally with 201, so a
    // repeat that timed out does not disturb it.
    release.set_value();
    EXPECT_EQ(first.get().status, 201);
}

TEST_F(ApiGuardTest, ACreateWithTheClientsIdIsDeduplicatedOnThatId) {
    int created = 0;
    velmo::http::Router router;
    router
        .add("POST", "/things", velmo::http::Access::Member,
             [&](velmo::http::Call&) {
                 // The counter is part of the answer, so a second run would show in the body as
                 // well as in the count.
                 return velmo::http::json_response(201, {{"created", ++created}});
             })
        .client_id = "id";
    auto served = api(router);
    const nlohmann::json body{{"id", "5b1e2c1a-9a52-4c59-8d43-2f0f2b3a9c11"}, {"name", "a"}};
    const auto first = served.handle(json_request("POST", "/api/v1/things", body, "key-a"));
    // Resent after a reload under another key, and with none.
    const auto again = served.handle(json_request("POST", "/api/v1/things", body, "key-b"));
    const auto bare = served.handle(json_request("POST", "/api/v1/things", body));
    EXPECT_EQ(first.status, 201);
    EXPECT_EQ(again.body, first.body);
    EXPECT_EQ(bare.body, first.body);
    EXPECT_EQ(created, 1);
    // The name is the same and only the id differs, so this is a new create: the id alone tells
    // them apart.
    const nlohmann::json other{{"id", "0d7f6a8e-1111-4c59-8d43-2f0f2b3a9c11"}, {"name", "a"}};
    EXPECT_EQ(served.handle(json_request("POST", "/api/v1/things", other)).status, 201);
    EXPECT_EQ(created, 2);
    EXPECT_EQ(served.handle(json_request("POST", "/api/v1/things", {{"id", "not an id!"}})).status, 400);
}

// The calls to fail pass 3 tries and a first lock of 900 seconds. Two failures return true, the
// third returns false and locks the key.
TEST(ThrottleTest, EachLockoutLastsTwiceAsLongUntilASuccessClearsIt) {
    velmo::test::TempDir dir;
    velmo::store::SqliteDatabase db(dir.path() / "velmo.db");
    migrate_all(db, dir.path());
    velmo::signin::Throttle throttle(db);
    // Seconds left on the lock, measured from now. The checks allow a difference of 2 because the
    // clock moves on between writing the lock and reading it.
    const auto lock_seconds = [&] {
        const auto row = db.query_one("SELECT blocked_until FROM signin_throttle WHERE key = 'k'");
        return *velmo::unix_seconds_of(row->text(0)) - velmo::now_seconds();
    };
    const auto lock_out = [&] {
        for (int i = 0; i < 2; ++i) EXPECT_TRUE(throttle.fail("k", 3, 3600, 900));
        EXPECT_FALSE(throttle.fail("k", 3, 3600, 900));
        EXPECT_TRUE(throttle.blocked("k"));
        EXPECT_FALSE(throttle.fail("k", 3, 3600, 900)) << "no tries while locked";
        const auto seconds = lock_seconds();
        // The lock runs out (as if the time had passed).
        db.execute("UPDATE signin_throttle SET blocked_until = ? WHERE key = 'k'", {velmo::now_iso()});
        return seconds;
    };
    EXPECT_NEAR(lock_out(), 900, 2);
    EXPECT_NEAR(lock_out(), 1800, 2);
    EXPECT_NEAR(lock_out(), 3600, 2);
    throttle.clear("k");
    // Back to 900 instead of 7200, so clearing forgets the earlier lockouts too.
    EXPECT_NEAR(lock_out(), 900, 2);
    // Ten more lockouts after the one above. The next would be the twelfth since the clear, 900 *
    // 2^11 = 1843200 seconds if doubling went on, so the check shows that growth stops at the
    // longest lock.
    for (int i = 0; i < 10; ++i) lock_out();
    EXPECT_NEAR(lock_out(), velmo::signin::Throttle::kLongestLockSeconds, 2);
}

}  // namespace
