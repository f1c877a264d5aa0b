/*
 * Delivers news to people in two ways. notify stores a row for each person and then signals the
 * live hub, while push_chat_message encodes a chat message as JSON, records it in the outbox and
 * gives it to the WebPush sender. Both consult the person's switches and leave out disabled
 * accounts and inactive members. Neither retries, and the push path writes no row to the
 * notifications table.
 */
#include "notifications/notify.h"

#include <nlohmann/json.hpp>

#include "common/clock.h"
#include "common/crypto.h"
#include "common/encoding.h"
#include "live/hub.h"
#include "notifications/preferences.h"
#include "outbox/outbox.h"
#include "store/database.h"

namespace velmo::notifications {

namespace {

// These limits count code points, not bytes: a Cyrillic title of 200 letters takes 400 bytes.
constexpr std::size_t kTitleMax = 200;
constexpr std::size_t kBodyMax = 1000;
constexpr std::size_t kPushTitleMax = 100;
constexpr std::size_t kPushBodyMax = 240;

// At most `max` code points of valid UTF-8, cut on a character boundary.
std::string cut(std::string_view text, std::size_t max) {
    std::size_t points = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character and are not counted. With max 2, "añb"
        // counts a and ñ, then finds two already counted at b and returns "añ…"; the ellipsis
        // comes on top of max.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && points++ == max) {
            return std::string(text.substr(0, i)) + "…";
        }
    }
    return std::string(text);
}

// Membership and account are separate conditions: a disabled user may still have an active
// membership. The joins in push_chat_message apply the same rule, so the two should change
// together.
bool active_member(store::Database& db, const std::string& company_id, std::int64_t user_id) {
    return db
        .query_one(
            "SELECT 1 FROM memberships m JOIN users u ON u.id = m.user_id AND u.disabled = 0 "
            "WHERE m.company_id = ? AND m.user_id = ? AND m.status = 'active'",
            {company_id, user_id})
        .has_value();
}

}  // namespace

std::vector<std::string> notify(Services& services, const std::string& company_id,
                                const std::vector<std::int64_t>& people, const std::string& kind,
                                const std::string& title, const std::string& body) {
    auto& db = services.db;
    // Empty for kinds that no switch controls, which skips the preference check below.
    const std::string preference = preference_of_kind(kind);
    std::vector<std::string> ids;
    std::vector<std::int64_t> told;
    {
        auto tx = db.transaction();
        const std::string now = now_iso();
        for (const auto person : people) {
            // `told` holds people who already got a row, so an id listed twice in `people` yields
            // one notification.
            if (std::find(told.begin(), told.end(), person) != told.end()) continue;
            if (!active_member(db, company_id, person)) continue;
            if (!preference.empty() && !preference_on(db, company_id, person, preference)) continue;
            const std::string id = new_uuid();
            db.execute(
                "INSERT INTO notifications (id, company_id, user_id, kind, title, body, created_at) "
                "VALUES (?, ?, ?, ?, ?, ?, ?)",
                {id, company_id, person, kind, cut(title, kTitleMax),
                 body.empty() ? store::Value(nullptr) : store::Value(cut(body, kBodyMax)), now});
            ids.push_back(id);
            told.push_back(person);
        }
        tx.commit();
    }
    // The signal follows the commit, so a client that reloads its list on hearing it can already
    // read the new row. It carries no content, only the name of the resource that changed.
    for (const auto person : told) {
        services.hub.to_user(company_id, person, "resource_changed", {{"resource", "notifications"}});
    }
    return ids;
}

std::vector<std::future<Delivery>> push_chat_message(Services& services, const std::string& company_id,
                                                     std::int64_t user_id, const ChatPush& message) {
    auto& db = services.db;
    WebPush* sender = web_push();
    // No sender has been set, or chat is switched off: the empty result means nothing was sent or
    // written to the outbox.
    if (!sender || !preference_on(db, company_id, user_id, "chatEnabled")) return {};
    // Only subscriptions whose session is still open and whose person still works in the company.
    std::vector<Subscription> subscriptions;
    for (const auto& row : db.query("SELECT w.id, w.endpoint, w.p256dh, w.auth FROM web_push_subscriptions w "
                                    "JOIN sessions s ON s.id = w.session_id AND s.revoked_at IS NULL "
                                    "JOIN memberships m ON m.company_id = w.company_id AND m.user_id = "
                                    "w.user_id AND m.status = 'active' "
                                    "JOIN users u ON u.id = w.user_id AND u.disabled = 0 "
                                    "WHERE w.company_id = ? AND w.user_id = ? ORDER BY w.id",
                                    {company_id, user_id})) {
        const auto p256dh = base64url_decode(row.text(2));
        const auto auth = base64url_decode(row.text(3));
        // A subscription whose keys do not decode is skipped, so it cannot block the person's
        // other browsers.
        if (!p256dh || !auth) continue;
        subscriptions.push_back({row.integer(0), row.text(1), *p256dh, *auth});
    }
    if (subscriptions.empty()) return {};

    const bool preview = preference_on(
        db, company_id, user_id, message.direct ? "chatPreviewDirectEnabled" : "chatPreviewGroupEnabled");
    // With previews off, the message text is replaced by a fixed phrase before encoding, so it
    // reaches neither the push nor the outbox. The title is sent in either case.
    const nlohmann::json payload{
        {"type", "chat_message"},
        {"chat_id", cut(message.chat_id, 100)},
        {"message_id", cut(message.message_id, 100)},
        {"title", cut(message.title, kPushTitleMax)},
        {"body", preview ? cut(message.body, kPushBodyMax) : std::string("Новое сообщение")},
        {"icon", "/push/chat-icon-192.png"},
        {"account_id", std::to_string(user_id)},
        {"company", company_id},
        {"unread", message.unread},
        {"sent_at", now_millis()},
    };
    // dump() throws on invalid UTF-8, so the texts must be valid on arrival; cut keeps them so by
    // not splitting a character.
    const std::string text = payload.dump();
    // One identical entry per subscription, written before sending: two browsers of user 42 in
    // company "acme" give two entries addressed to "42:acme".
    for (std::size_t i = 0; i < subscriptions.size(); ++i) {
        services.outbox.write("web-push", std::to_string(user_id) + ":" + company_id, payload["title"], text);
    }
    return sender->send(db, subscriptions, text);
}

}  // namespace velmo::notifications
