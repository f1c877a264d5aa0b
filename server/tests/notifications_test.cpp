// Notifications through the API: the demo seed, reading and deleting one's own, preferences that
// notify() honours for ticket changes, the company's alert settings, and Web Push to a loopback stand-in
// of a push service (encrypted payload, signed token, removal on 410 and at the end of the session).
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "common/clock.h"
#include "common/crypto.h"
#include "common/encoding.h"
#include "notifications/push_crypto.h"
#include "store/sqlite_database.h"
#include "support/api.h"
#include "support/push_stand_in.h"

using namespace velmo::test;
using nlohmann::json;
namespace push = velmo::notifications;

namespace {

// What a browser holds for one subscription.
struct Browser {
    // The public half leaves in subscription(), while the private half stays here so a test can
    // open the received payload with decrypt_push().
    push::P256Key key = push::P256Key::generate();
    // Web Push sets this shared secret at 16 bytes; decrypt_push() needs the same bytes that were
    // sent in the subscription, so one Browser must serve both steps.
    std::string auth = velmo::random_bytes(16);
    // Builds the body of the subscribe call. The keys are raw bytes and travel as base64url text.
    // The result is a plain JSON value, which the refusal test alters field by field to make
    // broken subscriptions.
    json subscription(const std::string& endpoint) const {
        return {{"endpoint", endpoint},
                {"keys",
                 {{"p256dh", velmo::base64url_encode(key.public_bytes())},
                  {"auth", velmo::base64url_encode(auth)}}},
                {"notifications_enabled", true}};
    }
};

struct NotificationsTest : ApiTest {
    // Runs before each test body, and so before a Browser local there generates its key and random
    // bytes.
    NotificationsTest() { velmo::init_crypto(); }

    // Takes the path without the /api/v1 prefix and sends the person's access token. The status is
    // returned unchecked, because many tests expect a refusal.
    HttpResult call(const std::string& method, const std::string& path, const json& body, const SignIn& who) {
        return client.send_json(method, "/api/v1" + path, body, who.access);
    }
    // For reads that must succeed. A status other than 200 is recorded as a failure, with the path
    // and body, but does not stop the test: the body is still parsed and returned.
    json get_json(const std::string& path, const SignIn& who) {
        const auto res = client.get("/api/v1" + path, who.access);
        EXPECT_EQ(res.status, 200) << path << ": " << res.body;
        return res.json();
    }
    // The query is appended as it is, so it has to bring its own leading "?".
    json list(const SignIn& who, const std::string& query = "") {
        return get_json("/notifications" + query, who);
    }
    // Repeated titles collapse into one entry, so the result answers whether a title is present on
    // the given page, not how many times.
    static std::set<std::string> titles(const json& page) {
        std::set<std::string> out;
        for (const auto& n : page["notifications"]) out.insert(n["title"].get<std::string>());
        return out;
    }
    // Has the server send a chat push to the caller's own subscriptions and returns one entry per
    // attempted delivery. An empty array therefore means that nothing was sent, either for want of
    // a subscription or because chats are switched off.
    json push_to(const SignIn& who) {
        const auto res = call("POST", "/_test/web-push", {{"chat_id", "chat-7"}, {"body", "Привет"}}, who);
        EXPECT_EQ(res.status, 200) << res.body;
        return res.json()["deliveries"];
    }
};

}  // namespace

// Checks the seed by ranges, since its times are relative to the start of the server: 6 to 8 items
// each, exactly 3 unread, the newest under ten minutes old and the oldest more than 14 days old.
TEST_F(NotificationsTest, TheDemoPeopleHaveAWeekOfNotificationsAndTheSecondCompanyNone) {
    const std::int64_t now = velmo::now_millis();
    for (const auto& login :
         {"admin@demo.velmo.test", "dispatcher@demo.velmo.test", "mechanic1@demo.velmo.test"}) {
        const auto page = list(sign_in(client, login));
        const auto& items = page["notifications"];
        EXPECT_GE(items.size(), 6U) << login;
        EXPECT_LE(items.size(), 8U) << login;
        EXPECT_EQ(page["unreadCount"], 3) << login;
        // Newest first, from minutes to weeks back.
        std::int64_t previous = now + 1000;
        // The first item is compared with now plus one second, each later one with the item before
        // it; equal times pass. After the loop previous holds the time of the oldest item, which
        // the 14-day check below relies on.
        for (const auto& n : items) {
            const auto at = velmo::parse_iso_instant(n["createdAt"].get<std::string>()).value();
            EXPECT_LE(at, previous);
            previous = at;
        }
        EXPECT_LT(now - *velmo::parse_iso_instant(items.front()["createdAt"].get<std::string>()),
                  10 * 60 * 1000);
        // 14 * 24 * 3600 * 1000 is 1,209,600,000 ms; the LL suffix keeps the product in 64 bits.
        EXPECT_GT(now - previous, 14LL * 24 * 3600 * 1000);
    }
    const auto other = sign_in(client, "admin@podem.velmo.test");
    EXPECT_EQ(list(other)["notifications"].size(), 0U);
    // Compares the whole object, so a missing or an extra preference fails as well as a wrong
    // value. Nothing was saved for this account in the test, so these are the values a person
    // starts with.
    EXPECT_EQ(get_json("/users/me/notification-preferences", other),
              (json{{"ticketNewEnabled", true},
                    {"ticketStatusEnabled", true},
                    {"chatEnabled", true},
                    {"reactionsEnabled", true},
                    {"chatPreviewDirectEnabled", true},
                    {"chatPreviewGroupEnabled", true}}));
}

// The steps build on one another: the counts expected further down (3, then 2, then 0 unread, and
// one item fewer in the list) hold only in this order.
TEST_F(NotificationsTest, PeopleReadAndDeleteOnlyTheirOwn) {
    const auto dispatcher = sign_in(client, "dispatcher@demo.velmo.test");
    const auto mechanic = sign_in(client, "mechanic1@demo.velmo.test");
    const auto page = list(dispatcher);
    std::string unread, read;
    // Each pass overwrites one of the two ids, so the loop ends with the last unread and the last
    // read item of the page. Both kinds must occur, which the two assertions below make sure of.
    for (const auto& n : page["notifications"]) {
        (n["isRead"].get<bool>() ? read : unread) = n["id"].get<std::string>();
    }
    ASSERT_FALSE(unread.empty());
    ASSERT_FALSE(read.empty());

    // Someone else's id reads as unknown, and nothing of it changes.
    for (const auto& [method, path] : std::vector<std::pair<std::string, std::string>>{
             {"POST", "/notifications/" + unread + "/read"}, {"DELETE", "/notifications/" + read}}) {
        const auto res = call(method, path, json::object(), mechanic);
        EXPECT_EQ(res.status, 404) << method << " " << path;
        EXPECT_EQ(res.json()["code"], "notifications/not_found");
    }
    // Read again as the owner: a 404 to the other person would not by itself show that the unread
    // mark and the row were left alone.
    EXPECT_EQ(list(dispatcher)["unreadCount"], 3);
    EXPECT_EQ(list(dispatcher)["notifications"].size(), page["notifications"].size());

    const auto read_one = call("POST", "/notifications/" + unread + "/read", json::object(), dispatcher);
    ASSERT_EQ(read_one.status, 200) << read_one.body;
    EXPECT_EQ(read_one.json()["isRead"], true);
    EXPECT_EQ(list(dispatcher)["unreadCount"], 2);

    EXPECT_EQ(call("DELETE", "/notifications/" + read, json::object(), dispatcher).status, 204);
    // A repeat after a lost answer is still a success; the row is gone from the list.
    EXPECT_EQ(call("DELETE", "/notifications/" + read, json::object(), dispatcher).status, 204);
    // Deleting a missing row succeeds, but marking one as read has to return the row, so here its
    // absence shows as 404.
    EXPECT_EQ(call("POST", "/notifications/" + read + "/read", json::object(), dispatcher).status, 404);
    EXPECT_EQ(list(dispatcher)["notifications"].size(), page["notifications"].size() - 1);

    const auto all = call("POST", "/notifications/read-all", json::object(), dispatcher);
    ASSERT_EQ(all.status, 200);
    // Counts the rows that changed, not all rows: of 3 unread items one was read above, which
    // leaves 2.
    EXPECT_EQ(all.json()["updated"], 2);
    EXPECT_EQ(list(dispatcher)["unreadCount"], 0);
    // The mechanic's count still stands at 3, so read-all stays within the caller's own
    // notifications.
    EXPECT_EQ(list(mechanic)["unreadCount"], 3);

    // Pages: limit and createdBefore; bad values are refused.
    const auto first = list(dispatcher, "?limit=2");
    ASSERT_EQ(first["notifications"].size(), 2U);
    // The time of the last item on the first page is the cursor for the next one. createdBefore is
    // strict, so that item does not appear twice.
    const std::string last = first["notifications"][1]["createdAt"];
    const auto next = list(dispatcher, "?limit=50&createdBefore=" + last);
    for (const auto& n : next["notifications"]) EXPECT_LT(n["createdAt"].get<std::string>(), last);
    // No item is lost or repeated between the pages. With 8 seeded items, one was deleted above,
    // so 2 on the first page and 5 on the next make 7.
    EXPECT_EQ(next["notifications"].size() + 2, page["notifications"].size() - 1);
    for (const auto& bad : {"?limit=0", "?limit=500", "?limit=x", "?createdBefore=yesterday"}) {
        // Goes through the client directly, because get_json() would record the expected 400 as a
        // failure.
        EXPECT_EQ(client.get(std::string("/api/v1/notifications") + bad, dispatcher.access).status, 400)
            << bad;
    }
}

// One ticket goes through creation, assignment and two status changes. After each step the lists
// of the people concerned are read again, so both who is told and who is left out can be checked.
TEST_F(NotificationsTest, TicketChangesNotifyThosePreferencesAllow) {
    const auto admin = sign_in(client, "admin@demo.velmo.test");
    const auto dispatcher = sign_in(client, "dispatcher@demo.velmo.test");
    const auto mechanic = sign_in(client, "mechanic1@demo.velmo.test");

    // A bad change saves nothing; a good one answers the whole set.
    for (const auto& bad : {json{{"ticketNewEnabled", "no"}},
                            json{{"ticketNewEnabled", false}, {"volume", true}}, json::object()}) {
        EXPECT_EQ(call("PATCH", "/users/me/notification-preferences", bad, dispatcher).status, 400)
            << bad.dump();
    }
    // One of the refused bodies held a valid false for this key next to an unknown key. The value
    // is still true, so such a body is refused whole rather than saved in part.
    EXPECT_EQ(get_json("/users/me/notification-preferences", dispatcher)["ticketNewEnabled"], true);
    const auto saved =
        call("PATCH", "/users/me/notification-preferences", {{"ticketNewEnabled", false}}, dispatcher);
    ASSERT_EQ(saved.status, 200);
    EXPECT_EQ(saved.json()["ticketNewEnabled"], false);
    // The change named one key; the others keep their values.
    EXPECT_EQ(saved.json()["ticketStatusEnabled"], true);

    // Taken from the mechanic's own view, as the mechanic is the one who files the ticket on it.
    const auto objects = get_json("/objects", mechanic);
    ASSERT_FALSE(objects.empty());
    const auto created = call("POST", "/tickets",
                              {{"objectId", objects[0]["id"]},
                               {"description", "Не закрываются двери"},
                               {"ticketType", "emergency"}},
                              mechanic);
    ASSERT_EQ(created.status, 201) << created.body;
    const std::string number = created.json()["shortId"];
    const std::string id = created.json()["id"];
    // The title carries the new ticket's shortId, which ties the checks below to this ticket and
    // not to seeded notices.
    const std::string title = "Новая заявка №" + number;

    EXPECT_TRUE(titles(list(admin)).contains(title));        // holds tickets.assign
    EXPECT_FALSE(titles(list(dispatcher)).contains(title));  // switched new tickets off
    EXPECT_FALSE(titles(list(mechanic)).contains(title));    // the author

    // Assigning tells the mechanic; a status change tells the author, not the one who made it.
    const auto mechanic2 = sign_in(client, "mechanic2@demo.velmo.test");
    // The id is sent as a string. The dispatcher makes the change, so the new assignee is someone
    // other than the person acting.
    ASSERT_EQ(call("PATCH", "/tickets/" + id, {{"assignedMechanicId", std::to_string(mechanic2.user_id)}},
                   dispatcher)
                  .status,
              200);
    EXPECT_TRUE(titles(list(mechanic2)).contains("Вам назначена заявка №" + number));
    // Here mechanic2 is both the assignee and the one acting, while the author is another person;
    // that separates the two checks that follow.
    ASSERT_EQ(call("PATCH", "/tickets/" + id, {{"status", "in_progress"}}, mechanic2).status, 200);
    EXPECT_TRUE(titles(list(mechanic)).contains("Заявка №" + number + ": в работе"));
    EXPECT_FALSE(titles(list(mechanic2)).contains("Заявка №" + number + ": в работе"));

    // With status notices off, the author hears nothing more.
    ASSERT_EQ(call("PATCH", "/users/me/notification-preferences", {{"ticketStatusEnabled", false}}, mechanic)
                  .status,
              200);
    ASSERT_EQ(call("PATCH", "/tickets/" + id, {{"status", "completed"}}, mechanic2).status, 200);
    // The absence means something because the same author did receive the in_progress notice
    // above; the preference is what changed in between.
    EXPECT_FALSE(titles(list(mechanic)).contains("Заявка №" + number + ": выполнена"));
    EXPECT_EQ(get_json("/users/me/notification-preferences", mechanic)["ticketStatusEnabled"], false);
}

TEST_F(NotificationsTest, CompanySettingsTakeOnlyKnownKeysWithValidValues) {
    const auto admin = sign_in(client, "admin@demo.velmo.test");
    const auto dispatcher = sign_in(client, "dispatcher@demo.velmo.test");

    const auto roles = get_json("/roles/options", dispatcher)["roles"];
    std::map<std::string, std::string> kinds;
    for (const auto& r : roles) kinds[r["slug"]] = r["kind"];
    // Equality of the maps pins the full set of roles: a new role, or one moved to another kind,
    // fails here.
    EXPECT_EQ(kinds, (std::map<std::string, std::string>{{"admin", "staff"},
                                                         {"director", "staff"},
                                                         {"dispatcher", "staff"},
                                                         {"mechanic", "performer"},
                                                         {"uk_representative", "external"}}));

    // The dispatcher may read the role options above but neither read nor change the company
    // settings.
    EXPECT_EQ(client.get("/api/v1/company-settings", dispatcher.access).status, 403);
    EXPECT_EQ(call("PATCH", "/company-settings", {{"alert_warn_minutes", "30"}}, dispatcher).status, 403);
    const auto initial = get_json("/company-settings", admin)["settings"];
    // All six keys are answered even before anything is saved, with an empty string for an unset
    // one.
    EXPECT_EQ(initial.size(), 6U);
    for (const auto& [key, value] : initial.items()) EXPECT_EQ(value, "") << key;

    // An empty code means that only the status is checked.
    struct Case {
        json body;
        int status;
        std::string code;
    };
    // The order matters. The four good cases come first and leave saved values behind, and the
    // refused ones then try to replace some of them. Values are strings: the number 30 is refused
    // for its type. A role list may not repeat a role, end in a comma or name a role that is not
    // accepted.
    const std::vector<Case> cases{
        {{{"proactive_alerts_enabled", "false"}}, 200, ""},
        {{{"alert_roles", "dispatcher,director"}}, 200, ""},
        {{{"alert_warn_minutes", "120"}}, 200, ""},
        {{{"alert_sensitivity", "high"}}, 200, ""},
        {{{"alert_warn_minutes", "45"}}, 400, "company_settings/invalid_value"},
        {{{"alert_warn_minutes", 30}}, 400, "company_settings/invalid_value"},
        {{{"alert_sensitivity", "extreme"}}, 400, "company_settings/invalid_value"},
        {{{"alert_sla_enabled", "yes"}}, 400, "company_settings/invalid_value"},
        {{{"alert_roles", "mechanic"}}, 400, "company_settings/invalid_value"},
        {{{"alert_roles", "dispatcher,dispatcher"}}, 400, "company_settings/invalid_value"},
        {{{"alert_roles", "dispatcher,"}}, 400, "company_settings/invalid_value"},
        {{{"alert_roles", "nobody"}}, 400, "company_settings/invalid_value"},
        {{{"theme", "dark"}}, 400, "company_settings/unknown_key"},
        // Checked together: a good key next to a bad one is not saved either.
        {{{"alert_sensitivity", "low"}, {"alert_warn_minutes", "7"}}, 400, "company_settings/invalid_value"},
    };
    for (const auto& c : cases) {
        const auto res = call("PATCH", "/company-settings", c.body, admin);
        EXPECT_EQ(res.status, c.status) << c.body.dump() << " " << res.body;
        if (!c.code.empty()) {
            EXPECT_EQ(res.json()["code"], c.code) << c.body.dump();
        }
    }
    const auto settings = get_json("/company-settings", admin)["settings"];
    EXPECT_EQ(settings["proactive_alerts_enabled"], "false");
    EXPECT_EQ(settings["alert_roles"], "dispatcher,director");
    // Still 120 after the refused "45", 30 and "7".
    EXPECT_EQ(settings["alert_warn_minutes"], "120");
    // The last case offered "low" together with bad minutes; "high" shows that the pair was
    // dropped as a whole.
    EXPECT_EQ(settings["alert_sensitivity"], "high");
    EXPECT_EQ(settings["alert_sla_enabled"], "");
    // Another company's settings are its own.
    const auto other = get_json("/company-settings", sign_in(client, "admin@podem.velmo.test"))["settings"];
    EXPECT_EQ(other["alert_warn_minutes"], "");
}

TEST_F(NotificationsTest, APushReachesTheStandInEncryptedAndSignedAndA410RemovesTheSubscription) {
    PushStandIn service;
    Browser browser;
    const auto mechanic = sign_in(client, "mechanic1@demo.velmo.test");
    const std::string public_key = get_json("/users/me/web-push-key", mechanic)["publicKey"];
    // Two people from different companies get the same key, so it belongs to the server and not to
    // an account or company.
    EXPECT_EQ(get_json("/users/me/web-push-key", sign_in(client, "admin@podem.velmo.test"))["publicKey"],
              public_key);
    const auto subscribed = call("POST", "/users/me/web-push-subscription",
                                 browser.subscription(service.url("/wp/abc")), mechanic);
    ASSERT_EQ(subscribed.status, 200) << subscribed.body;

    const auto deliveries = push_to(mechanic);
    ASSERT_EQ(deliveries.size(), 1U);
    // This is the status the push service returned, passed through to the caller.
    EXPECT_EQ(deliveries[0]["status"], 201);
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 1U);
    const auto& request = requests[0];
    EXPECT_EQ(request.target, "/wp/abc");
    EXPECT_EQ(request.headers.at("content-encoding"), "aes128gcm");
    EXPECT_EQ(request.headers.at("ttl"), "86400");

    // The body decrypts with the browser's key to the chat payload, and carries no secret.
    const auto plain = push::decrypt_push(request.body, browser.key, browser.auth);
    ASSERT_TRUE(plain);
    EXPECT_LT(plain->size(), 3000U);
    const auto payload = json::parse(*plain);
    EXPECT_EQ(payload["type"], "chat_message");
    EXPECT_EQ(payload["chat_id"], "chat-7");
    EXPECT_EQ(payload["body"], "Привет");
    EXPECT_EQ(payload["account_id"], std::to_string(mechanic.user_id));
    EXPECT_EQ(payload["company"], "demo");
    EXPECT_TRUE(payload["sent_at"].is_number());
    EXPECT_EQ(plain->find(mechanic.access), std::string::npos);
    EXPECT_EQ(plain->find(mechanic.refresh), std::string::npos);

    // "vapid t=<jwt>, k=<key>": the key is the one the browser subscribed with, the token verifies with it.
    const std::string authorization = request.headers.at("authorization");
    // In "vapid t=abc, k=xyz" t is 6 and k is 11. The token starts at t + 2 = 8 and is k - t - 2 =
    // 3 characters long; the key starts at k + 4, past ", k=". The assertions below must pass
    // before either position is used.
    const auto t = authorization.find("t=");
    const auto k = authorization.find(", k=");
    ASSERT_EQ(authorization.rfind("vapid ", 0), 0U) << authorization;
    ASSERT_NE(t, std::string::npos);
    ASSERT_NE(k, std::string::npos);
    EXPECT_EQ(authorization.substr(k + 4), public_key);
    const std::string jwt = authorization.substr(t + 2, k - t - 2);
    // A JWT is header.claims.signature. The signature covers the text before the last dot, exactly
    // as sent, so that part goes to the check undecoded.
    const auto dot = jwt.rfind('.');
    EXPECT_TRUE(push::verify_es256(*velmo::base64url_decode(public_key), jwt.substr(0, dot),
                                   *velmo::base64url_decode(jwt.substr(dot + 1))));
    // The claims lie between the first dot and the last. For "aaa.bbbb.cc" the dots are at 3 and
    // 8, which gives 8 - 3 - 1 = 4 characters from position 4.
    const auto claims =
        json::parse(*velmo::base64url_decode(jwt.substr(jwt.find('.') + 1, dot - jwt.find('.') - 1)));
    // The audience is the origin of the push service, without the path of the endpoint.
    EXPECT_EQ(claims["aud"], service.origin());
    EXPECT_GT(claims["exp"].get<std::int64_t>(), velmo::now_seconds());
    // Web Push allows a token to live for at most 24 hours. The clock is read after the server
    // signed, so a token of exactly 24 hours passes.
    EXPECT_LE(claims["exp"].get<std::int64_t>(), velmo::now_seconds() + 24 * 3600);

    // Tests read every push in the outbox too.
    bool in_outbox = false;
    for (const auto& entry : std::filesystem::directory_iterator(server.data_dir() / "outbox")) {
        if (entry.path().filename().string().find("web-push") == std::string::npos) continue;
        std::ifstream in(entry.path());
        const auto message = json::parse(in);
        // The text field is itself JSON inside a string, hence the second parse, which runs only
        // for messages to this person. A match stays set whatever the later files hold, as
        // directory order is unspecified.
        in_outbox = in_outbox || (message["to"] == std::to_string(mechanic.user_id) + ":demo" &&
                                  json::parse(message["text"].get<std::string>())["chat_id"] == "chat-7");
    }
    EXPECT_TRUE(in_outbox);

    // A redirect is not followed.
    service.answer(301, "Location: " + service.url("/elsewhere") + "\r\n");
    EXPECT_EQ(push_to(mechanic)[0]["status"], 301);
    EXPECT_EQ(service.requests().size(), 2U);

    // Without previews of direct chats the text stays out of the push.
    ASSERT_EQ(
        call("PATCH", "/users/me/notification-preferences", {{"chatPreviewDirectEnabled", false}}, mechanic)
            .status,
        200);
    service.answer(201);
    push_to(mechanic);
    const auto hidden =
        json::parse(*push::decrypt_push(service.requests().back().body, browser.key, browser.auth));
    EXPECT_EQ(hidden["body"], "Новое сообщение");

    // The browser dropped the subscription: the service says 410 and the server forgets it.
    service.answer(410);
    const auto gone = push_to(mechanic);
    ASSERT_EQ(gone.size(), 1U);
    EXPECT_EQ(gone[0]["status"], 410);
    EXPECT_EQ(gone[0]["removed"], true);
    // The 410 removed the only subscription, so there is nothing left to try.
    EXPECT_EQ(push_to(mechanic).size(), 0U);

    // With chats switched off nothing is pushed at all.
    ASSERT_EQ(call("POST", "/users/me/web-push-subscription", browser.subscription(service.url("/wp/abc")),
                   mechanic)
                  .status,
              200);
    ASSERT_EQ(call("PATCH", "/users/me/notification-preferences", {{"chatEnabled", false}}, mechanic).status,
              200);
    // The subscription was just made again, so an empty result now comes from the preference and
    // not from the earlier removal. The unchanged request count confirms it from the receiving
    // side.
    const auto before = service.requests().size();
    EXPECT_EQ(push_to(mechanic).size(), 0U);
    EXPECT_EQ(service.requests().size(), before);
}

// Two sign-ins of one account stand for two devices, each with its own session and subscription.
TEST_F(NotificationsTest, ASubscriptionEndsWithItsSessionAndIsDeletedOnRequest) {
    PushStandIn service;
    Browser browser;
    const auto office = sign_in(client, "dispatcher@demo.velmo.test");
    const auto laptop = sign_in(client, "dispatcher@demo.velmo.test");
    ASSERT_EQ(call("POST", "/users/me/web-push-subscription", browser.subscription(service.url("/wp/office")),
                   office)
                  .status,
              200);
    ASSERT_EQ(call("POST", "/users/me/web-push-subscription", browser.subscription(service.url("/wp/laptop")),
                   laptop)
                  .status,
              200);
    EXPECT_EQ(push_to(laptop).size(), 2U);

    // A password change on the laptop ends the office session, and its subscription with it.
    const auto changed =
        call("POST", "/users/me/change-password",
             {{"oldPassword", kDemoPassword}, {"newPassword", "Nov0e-parol-dlya-testa"}}, laptop);
    ASSERT_EQ(changed.status, 204) << changed.body;
    // The laptop's token still works: the session that changes the password survives, the
    // account's other session does not.
    const auto left = push_to(laptop);
    ASSERT_EQ(left.size(), 1U);
    EXPECT_EQ(left[0]["endpoint"], service.url("/wp/laptop"));
    // Gone from storage, not merely skipped when sending.
    velmo::store::SqliteDatabase db(server.data_dir() / "velmo.db");
    EXPECT_FALSE(
        db.query_one("SELECT 1 FROM web_push_subscriptions WHERE endpoint = ?", {service.url("/wp/office")}));
    // The row that should remain is looked up with the same query, which shows that the query can
    // find one.
    EXPECT_TRUE(
        db.query_one("SELECT 1 FROM web_push_subscriptions WHERE endpoint = ?", {service.url("/wp/laptop")}));

    // Unsubscribing deletes it; repeating is harmless. Another account cannot remove it.
    const auto admin = sign_in(client, "admin@demo.velmo.test");
    // The other account also gets 204, so the answer does not tell whether the endpoint exists.
    // The push that follows shows that the laptop's subscription is still there.
    EXPECT_EQ(
        client
            .request("DELETE", "/api/v1/users/me/web-push-subscription",
                     json{{"endpoint", service.url("/wp/laptop")}}.dump(),
                     {{"Authorization", "Bearer " + admin.access}, {"Content-Type", "application/json"}})
            .status,
        204);
    EXPECT_EQ(push_to(laptop).size(), 1U);
    // The first pass deletes the row, the second finds none; both answer 204, as with deleting a
    // notification.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(
            client
                .request("DELETE", "/api/v1/users/me/web-push-subscription",
                         json{{"endpoint", service.url("/wp/laptop")}}.dump(),
                         {{"Authorization", "Bearer " + laptop.access}, {"Content-Type", "application/json"}})
                .status,
            204);
    }
    EXPECT_EQ(push_to(laptop).size(), 0U);
}

TEST_F(NotificationsTest, EndpointsAndKeysOutsideTheSafeFormAreRefused) {
    const auto who = sign_in(client, "mechanic2@demo.velmo.test");
    Browser browser;
    // The keys are valid in every case, so the endpoint alone causes the refusal: plain http,
    // private and link-local addresses, a .local name, user information before the host, an
    // address of 1125 characters, and a scheme other than https.
    for (const auto& endpoint :
         {std::string("http://push.example.net/p"), std::string("https://10.0.0.8/p"),
          std::string("https://169.254.169.254/p"), std::string("https://[fd12::1]/p"),
          std::string("https://printer.local/p"), std::string("https://user@push.example.net/p"),
          "https://push.example.net/" + std::string(1100, 'a'), std::string("javascript:alert(1)")}) {
        const auto res = call("POST", "/users/me/web-push-subscription", browser.subscription(endpoint), who);
        EXPECT_EQ(res.status, 400) << endpoint;
        EXPECT_EQ(res.json()["code"], "notifications/invalid_endpoint") << endpoint;
    }
    auto off_curve = browser.subscription("https://push.example.net/p");
    std::string point = browser.key.public_bytes();
    // The uncompressed point is 65 bytes: a prefix byte, 32 for X and 32 for Y. Byte 40 falls in
    // Y, so length and prefix stay right and only a check against the curve can notice the change.
    point[40] ^= 0x01;
    off_curve["keys"]["p256dh"] = velmo::base64url_encode(point);
    auto short_auth = browser.subscription("https://push.example.net/p");
    // Well-formed base64url, but it decodes to 9 bytes instead of 16.
    short_auth["keys"]["auth"] = velmo::base64url_encode("too short");
    auto no_keys = browser.subscription("https://push.example.net/p");
    no_keys.erase("keys");
    // All three use the endpoint that is accepted at the end of the test, so the refusal comes
    // from the keys.
    for (const auto& body : {off_curve, short_auth, no_keys}) {
        const auto res = call("POST", "/users/me/web-push-subscription", body, who);
        EXPECT_EQ(res.status, 400) << body.dump();
        EXPECT_EQ(res.json()["code"], "notifications/invalid_keys");
    }
    // A public https endpoint is taken (nothing is posted to it here).
    EXPECT_EQ(call("POST", "/users/me/web-push-subscription",
                   browser.subscription("https://push.example.net/p"), who)
                  .status,
              200);
}
