/*
 * Registers the member routes through which a browser fetches the push key, stores or drops its
 * subscription, and deletes one by address. The POST handler runs its checks from cheap to costly
 * and writes nothing until endpoint, keys and session have passed; a request to switch off
 * branches away before the keys are looked at. Rows are keyed by company, user and endpoint text,
 * so the handlers touch only the caller's own subscriptions. The handlers keep references to the
 * services and the sender, so both must outlive the router's use of them.
 */
#include <nlohmann/json.hpp>

#include "common/clock.h"
#include "common/encoding.h"
#include "http/errors.h"
#include "http/json.h"
#include "http/url.h"
#include "notifications/endpoint.h"
#include "notifications/push_crypto.h"
#include "notifications/routes.h"
#include "store/database.h"

namespace velmo::notifications {

namespace {

using nlohmann::json;

// Counted per company and user, as the clean-up query filters on both.
constexpr std::int64_t kMaxSubscriptionsPerPerson = 10;

http::ApiError invalid_endpoint() {
    return {400,
            "notifications/invalid_endpoint",
            "Адрес подписки не поддерживается.",
            {{"field", "endpoint"}, {"error", "push endpoint is not allowed"}}};
}

http::ApiError invalid_keys() {
    return {400,
            "notifications/invalid_keys",
            "Ключи подписки некорректны.",
            {{"field", "keys"}, {"error", "subscription keys are invalid"}}};
}

// The key as the browser wrote it: base64url, maybe padded or in the plain alphabet.
std::optional<std::string> key_bytes(const json& keys, const char* name) {
    const auto it = keys.find(name);
    if (it == keys.end() || !it->is_string() || it->get_ref<const std::string&>().size() > 200)
        return std::nullopt;
    std::string text = it->get<std::string>();
    while (!text.empty() && text.back() == '=') text.pop_back();
    // Maps the plain base64 alphabet to the URL one, so a single decoder serves both spellings.
    for (char& c : text) {
        if (c == '+') c = '-';
        if (c == '/') c = '_';
    }
    return base64url_decode(text);
}

// The body wins over the query string; an empty result means neither named an endpoint, which the
// DELETE handler turns into a 400.
std::string endpoint_of(const http::Call& call, const json& body) {
    if (const auto given = http::optional_string(body, "endpoint")) return *given;
    const auto query = call.query();
    const auto it = query.find("endpoint");
    return it == query.end() ? std::string() : it->second;
}

}  // namespace

void add_push_routes(http::Router& router, Services& services, WebPush& sender) {
    // A browser needs this key to create a subscription, so a page fetches it before it can post
    // one.
    router.add("GET", "/users/me/web-push-key", http::Access::Member, [&sender](http::Call&) {
        return http::json_response({{"publicKey", sender.public_key()}});
    });

    router.add(
        "POST", "/users/me/web-push-subscription", http::Access::Member,
        [&services, &sender](http::Call& call) {
            const auto& who = call.who();
            const auto body = http::json_body(call.request);
            const auto url = http::optional_string(body, "endpoint").value_or("");
            const auto endpoint = parse_endpoint(url, sender.loopback_allowed());
            if (!endpoint) throw invalid_endpoint();
            const auto enabled = body.find("notifications_enabled");
            // Missing and null both count as "subscribe"; another non-boolean is refused rather
            // than guessed at.
            if (enabled != body.end() && !enabled->is_null() && !enabled->is_boolean()) {
                throw http::ApiError(400, "request/invalid_field", "Некорректные данные подписки.",
                                     {{"field", "notifications_enabled"}, {"error", "must be a boolean"}});
            }
            auto& db = services.db;
            // Switching off needs just the endpoint, so this branch sits ahead of the key and
            // session checks. It answers the same whether or not a row was there.
            if (enabled != body.end() && enabled->is_boolean() && !enabled->get<bool>()) {
                db.execute(
                    "DELETE FROM web_push_subscriptions WHERE company_id = ? AND user_id = ? AND endpoint = "
                    "?",
                    {who.company_id, who.user_id, url});
                return http::json_response({{"subscribed", false}, {"endpoint", url}});
            }
            const auto keys = body.find("keys");
            if (keys == body.end() || !keys->is_object()) throw invalid_keys();
            const auto p256dh = key_bytes(*keys, "p256dh");
            const auto auth = key_bytes(*keys, "auth");
            // The sizes are checked here because encrypting a push later needs a 16-byte secret
            // and a point on the curve; a bad pair is refused before it is stored.
            if (!p256dh || !auth || auth->size() != 16 || !is_p256_public(*p256dh)) throw invalid_keys();
            // Read-only support callers have no session of their own to bind to.
            if (who.session_id == 0) throw http::errors::forbidden();

            const std::string now = now_iso();
            // The upsert and the trimming share one transaction, so the row count and the new row
            // change together.
            auto tx = db.transaction();
            // A repeated subscription updates its row in place: created_at stays, while the
            // session, keys and updated_at take the new values. Keys are encoded again from the
            // decoded bytes, so padded and unpadded input end up stored alike. The address is
            // stored as sent, which is the text later deletes compare with.
            db.execute(
                "INSERT INTO web_push_subscriptions (company_id, user_id, session_id, endpoint, p256dh, "
                "auth, created_at, "
                "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?) "
                "ON CONFLICT (company_id, user_id, endpoint) DO UPDATE SET session_id = excluded.session_id, "
                "p256dh = excluded.p256dh, auth = excluded.auth, updated_at = excluded.updated_at",
                {who.company_id, who.user_id, who.session_id, url, base64url_encode(*p256dh),
                 base64url_encode(*auth), now, now});
            // A person's old browsers fall off once they have too many.
            db.execute(
                "DELETE FROM web_push_subscriptions WHERE company_id = ? AND user_id = ? AND id NOT IN ("
                "SELECT id FROM web_push_subscriptions WHERE company_id = ? AND user_id = ? "
                "ORDER BY updated_at DESC, id DESC LIMIT ?)",
                {who.company_id, who.user_id, who.company_id, who.user_id, kMaxSubscriptionsPerPerson});
            tx.commit();
            return http::json_response({{"subscribed", true}, {"endpoint", url}});
        });

    router.add(
        "DELETE", "/users/me/web-push-subscription", http::Access::Member, [&services](http::Call& call) {
            const auto& who = call.who();
            const auto body = http::json_body(call.request);
            const std::string url = endpoint_of(call, body);
            if (url.empty()) {
                throw http::ApiError(400, "request/invalid_field", "Не указан адрес подписки.",
                                     {{"field", "endpoint"}, {"error", "endpoint is required"}});
            }
            // The address is matched as exact text and does not go through parse_endpoint.
            // Deleting an absent subscription also answers with no content, so a client may repeat
            // the call.
            services.db.execute(
                "DELETE FROM web_push_subscriptions WHERE company_id = ? AND user_id = ? AND endpoint = ?",
                {who.company_id, who.user_id, url});
            return http::no_content();
        });
}

}  // namespace velmo::notifications
