/*
 * Answers the read requests for tickets: the paged list, the sync feed, the queue of proposed
 * tickets, the next short id and a single ticket. Each handler builds a viewer from the caller,
 * checks what that viewer may do and reads through a Book bound to the viewer's company. The list,
 * the sync feed and the single ticket call archive_due before reading, so whatever it changes
 * already shows in the reply.
 */
#include <nlohmann/json.hpp>

#include "common/clock.h"
#include "http/json.h"
#include "objects/fields.h"
#include "store/database.h"
#include "tickets/access.h"
#include "tickets/auto_archive.h"
#include "tickets/book.h"
#include "tickets/routes.h"
#include "tickets/sync.h"

namespace velmo::tickets {

namespace {

using nlohmann::json;

// A missing or empty limit gives the fallback, but a bad one is refused rather than clamped: with
// a max of 200, "200" passes while "0", "201" and "5x" throw.
std::size_t limit_of(const std::map<std::string, std::string>& query, std::size_t fallback, std::size_t max) {
    const auto it = query.find("limit");
    if (it == query.end() || it->second.empty()) return fallback;
    std::size_t value = 0;
    const auto& text = it->second;
    // The order of the tests matters: std::stoul runs only on text of at most six digits, so it
    // can neither overflow nor throw.
    if (text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos ||
        (value = std::stoul(text)) < 1 || value > max) {
        throw objects::invalid("limit", "limit out of range", "Некорректный размер страницы.");
    }
    return value;
}

Viewer lister(Services& services, const http::Call& call) {
    auto viewer = viewer_of(services, call.who());
    if (!viewer.may_list()) throw forbidden("missing right tickets.list");
    return viewer;
}

}  // namespace

void add_read_routes(http::Router& router, Services& services) {
    // Pages by creation, newest first; the cursor is "createdAt|id" of the last item.
    router.add("GET", "/tickets", http::Access::Member, [&services](http::Call& call) {
        const auto viewer = lister(services, call);
        archive_due(services, viewer.company_id);
        const auto query = call.query();
        const std::size_t limit = limit_of(query, 50, 200);
        std::vector<store::Value> params;
        // listed_clause puts its own values into params first; the cursor's values are appended
        // after them, in the order of their question marks.
        std::string where = listed_clause(viewer, params);
        if (const auto before = query.find("before"); before != query.end() && !before->second.empty()) {
            // Without a bar, substr(0, npos) takes the whole text, so a bare instant and a cursor
            // are parsed by the same call.
            const auto bar = before->second.find('|');
            // Stored moments are fixed-width text; any other form of an instant is brought to it first.
            const auto millis = parse_iso_instant(before->second.substr(0, bar));
            if (!millis) throw objects::invalid("before", "before must be an ISO instant or a cursor", "Некорректный курсор.");
            const std::string at = iso_instant(*millis);
            if (bar == std::string::npos) {
                where += " AND created_at < ?";
                params.emplace_back(at);
            } else {
                where += " AND (created_at < ? OR (created_at = ? AND id < ?))";
                params.insert(params.end(), {at, at, before->second.substr(bar + 1)});
            }
        }
        Book book(services.db, viewer.company_id);
        // One row more than asked for shows whether another page exists. With a limit of 50 and 51
        // rows back, the last is dropped and the cursor names the 50th; with 50 or fewer,
        // nextCursor stays null.
        auto rows = book.select(where, params, "ORDER BY created_at DESC, id DESC LIMIT " + std::to_string(limit + 1));
        json next = nullptr;
        if (rows.size() > limit) {
            rows.resize(limit);
            next = rows.back().created_at + "|" + rows.back().id;
        }
        return http::json_response({{"items", book.records(rows)}, {"nextCursor", next}});
    });

    router.add("GET", "/tickets/sync", http::Access::Member, [&services](http::Call& call) {
        const auto viewer = lister(services, call);
        archive_due(services, viewer.company_id);
        const auto query = call.query();
        const auto since = query.find("since");
        Book book(services.db, viewer.company_id);
        // A missing since is passed on as nullopt, but an empty one as an empty string.
        return http::json_text_response(sync_page(
            book, viewer, since == query.end() ? std::nullopt : std::optional(since->second), limit_of(query, 1000, 2000)));
    });

    router.add("GET", "/tickets/proposed", http::Access::Member, [&services](http::Call& call) {
        const auto viewer = viewer_of(services, call.who());
        require(viewer, "tickets.proposed.list");
        Book book(services.db, viewer.company_id);
        // This queue has no paging; rejected and deleted proposals are left out here because they
        // can still carry the proposed status.
        return http::json_response(book.records(book.select(
            "status = 'proposed' AND deleted_at IS NULL AND rejected_at IS NULL", {}, "ORDER BY created_at DESC, id DESC")));
    });

    router.add("GET", "/tickets/next-short-id", http::Access::Member, [&services](http::Call& call) {
        const auto viewer = viewer_of(services, call.who());
        require(viewer, "tickets.create");
        return http::json_response({{"shortId", Book(services.db, viewer.company_id).peek_short_id()}});
    });

    router.add("GET", "/tickets/{id}", http::Access::Member, [&services](http::Call& call) {
        const auto viewer = viewer_of(services, call.who());
        archive_due(services, viewer.company_id);
        Book book(services.db, viewer.company_id);
        const auto ticket = book.find(call.param("id"));
        // A ticket the viewer may not see gives the same answer as one that does not exist.
        if (!ticket || !viewer.sees(*ticket)) throw not_found();
        return http::json_response(book.record(*ticket));
    });
}

void add_routes(http::Router& router, Services& services) {
    add_read_routes(router, services);
    add_write_routes(router, services);
}

}  // namespace velmo::tickets
