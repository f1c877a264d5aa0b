/*
 * Serves a person's notifications: a page of the list, marking one or all as read, deleting one,
 * and the notification preferences. Queries are scoped by the caller's company and user, so
 * another person's id looks the same as an unknown one. Deletion sets deleted_at and keeps the
 * row; the list and the unread count skip such rows. Handlers that change notifications call
 * announce after the write is done, and only if a row really changed, so repeated requests cause
 * no extra events.
 */
#include "notifications/routes.h"

#include <nlohmann/json.hpp>

#include "common/clock.h"
#include "http/errors.h"
#include "http/json.h"
#include "live/hub.h"
#include "notifications/preferences.h"
#include "store/database.h"

namespace velmo::notifications {

namespace {

using nlohmann::json;

constexpr std::size_t kDefaultLimit = 50;
constexpr std::size_t kMaxLimit = 200;

http::ApiError not_found() {
    return {404, "notifications/not_found", "Уведомление не найдено.", {{"error", "notification not found"}}};
}

// Reads cells by position, so its indexes must follow the order of kColumns. The read time itself
// is not sent, just whether there is one.
json record(const store::Row& row) {
    return {{"id", row.text(0)},        {"kind", row.text(1)},
            {"title", row.text(2)},     {"body", row.is_null(3) ? json(nullptr) : json(row.text(3))},
            {"createdAt", row.text(4)}, {"isRead", !row.is_null(5)}};
}

// Shared by the list and the single read; a column added or moved here needs the same change in
// record().
constexpr const char* kColumns = "id, kind, title, body, created_at, read_at";

// A missing or empty value gives 50. Otherwise the text must be digits only and between 1 and 200:
// "200" passes, while "0", "201" and "-5" give a 400.
std::size_t limit_of(const std::map<std::string, std::string>& query) {
    const auto it = query.find("limit");
    if (it == query.end() || it->second.empty()) return kDefaultLimit;
    const auto& text = it->second;
    // The length and digit tests come first, so std::stoul never sees text it would throw on: at
    // most four digits reach it.
    if (text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos ||
        std::stoul(text) < 1 || std::stoul(text) > kMaxLimit) {
        throw http::ApiError(400, "request/invalid_field", "Некорректный размер страницы.",
                             {{"field", "limit"}, {"error", "limit out of range"}});
    }
    return std::stoul(text);
}

// An aggregate without GROUP BY returns one row even when nothing matches, which is why the result
// is dereferenced without a check.
std::int64_t unread_count(store::Database& db, const http::Caller& who) {
    return db
        .query_one(
            "SELECT count(*) FROM notifications WHERE company_id = ? AND user_id = ? AND read_at IS NULL "
            "AND deleted_at IS NULL",
            {who.company_id, who.user_id})
        ->integer(0);
}

// The event names the resource but carries no notification, so a client has to fetch the list
// again to see what changed.
void announce(Services& services, const http::Caller& who) {
    services.hub.to_user(who.company_id, who.user_id, "resource_changed", {{"resource", "notifications"}});
}

}  // namespace

void add_notification_routes(http::Router& router, Services& services) {
    router.add("GET", "/notifications", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        const auto query = call.query();
        const std::size_t limit = limit_of(query);
        // The condition text and the parameters grow side by side; a placeholder added to one
        // needs its value added to the other at the same position.
        std::string where = "company_id = ? AND user_id = ? AND deleted_at IS NULL";
        std::vector<store::Value> params{who.company_id, who.user_id};
        if (const auto before = query.find("createdBefore");
            before != query.end() && !before->second.empty()) {
            const auto millis = parse_iso_instant(before->second);
            if (!millis) {
                throw http::ApiError(
                    400, "request/invalid_field", "Некорректная дата.",
                    {{"field", "createdBefore"}, {"error", "createdBefore must be an ISO instant"}});
            }
            // Stored moments are fixed-width text; the bound is brought to the same form.
            where += " AND created_at < ?";
            // Text comparison matches time order only when both sides have the same format, so the
            // parsed instant is written out again instead of using the caller's spelling. The
            // bound is strict: a row created at exactly that moment is left out.
            params.emplace_back(iso_instant(*millis));
        }
        json items = json::array();
        for (const auto& row :
             services.db.query(std::string("SELECT ") + kColumns + " FROM notifications WHERE " + where +
                                   " ORDER BY created_at DESC, id DESC LIMIT " + std::to_string(limit),
                               params)) {
            items.push_back(record(row));
        }
        return http::json_response(
            {{"notifications", std::move(items)}, {"unreadCount", unread_count(services.db, who)}});
    });

    router.add("POST", "/notifications/read-all", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        const auto updated = services.db.execute(
            "UPDATE notifications SET read_at = ? WHERE company_id = ? AND user_id = ? AND read_at IS NULL "
            "AND deleted_at IS NULL",
            {now_iso(), who.company_id, who.user_id});
        if (updated > 0) announce(services, who);
        return http::json_response({{"updated", updated}, {"unreadCount", 0}});
    });

    router.add("POST", "/notifications/{id}/read", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        auto& db = services.db;
        auto tx = db.transaction();
        // The read_at IS NULL condition keeps the first read time. On a second call nothing
        // changes, but the row is still found below and returned with a 200.
        const auto changed = db.execute(
            "UPDATE notifications SET read_at = ? WHERE id = ? AND company_id = ? AND user_id = ? "
            "AND deleted_at IS NULL AND read_at IS NULL",
            {now_iso(), call.param("id"), who.company_id, who.user_id});
        // Selected after the update, so the reply already shows isRead as true. If no row is
        // found, the update matched none either, as its conditions are stricter.
        const auto row =
            db.query_one(std::string("SELECT ") + kColumns +
                             " FROM notifications WHERE id = ? AND company_id = ? AND user_id = ? "
                             "AND deleted_at IS NULL",
                         {call.param("id"), who.company_id, who.user_id});
        if (!row) throw not_found();
        tx.commit();
        // Sent after the commit, so a client that reloads at once finds the new state.
        if (changed > 0) announce(services, who);
        return http::json_response(record(*row));
    });

    router.add("DELETE", "/notifications/{id}", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        auto& db = services.db;
        auto tx = db.transaction();
        // Unlike the other queries this one does not filter on deleted_at: a second delete finds
        // the row, skips the update and answers with no content instead of a 404.
        const auto row = db.query_one(
            "SELECT deleted_at FROM notifications WHERE id = ? AND company_id = ? AND user_id = ?",
            {call.param("id"), who.company_id, who.user_id});
        if (!row) throw not_found();
        const bool fresh = row->is_null(0);
        // Filtering by id alone is enough here, since the select above has already tied that id to
        // the caller within the same transaction.
        if (fresh)
            db.execute("UPDATE notifications SET deleted_at = ? WHERE id = ?", {now_iso(), call.param("id")});
        tx.commit();
        if (fresh) announce(services, who);
        return http::no_content();
    });

    router.add("GET", "/users/me/notification-preferences", http::Access::Member,
               [&services](http::Call& call) {
                   const auto& who = call.who();
                   return http::json_response(preferences_view(services.db, who.company_id, who.user_id));
               });

    router.add(
        "PATCH", "/users/me/notification-preferences", http::Access::Member, [&services](http::Call& call) {
            const auto& who = call.who();
            const auto body = http::json_body(call.request);
            return http::json_response(save_preferences(services.db, who.company_id, who.user_id, body));
        });
}

}  // namespace velmo::notifications
