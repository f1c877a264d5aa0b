/*
 * Answers a client's ticket sync: it reads the rows changed since the client's cursor, or the
 * person's whole list when no usable cursor came, and writes them as JSON text with a new cursor.
 * Each row read is either sent in full or, if it left the person's view, reported by id. The
 * stream position is read first and bounds the new cursor. A client repeats the call with the
 * returned cursor while the page is marked truncated.
 */
#include "tickets/sync.h"

#include <algorithm>
#include <charconv>

#include "http/json_text.h"

namespace velmo::tickets {

namespace {

struct Cursor {
    std::string stream;
    std::int64_t seq = 0;
    std::string scope;
};

std::string scope_of(const Viewer& viewer) { return viewer.narrowed ? "own" : "all"; }

std::string cursor_text(const std::string& stream, std::int64_t seq, const Viewer& viewer) {
    return "v1." + stream + "." + std::to_string(seq) + "." + scope_of(viewer);
}

// Splits at every dot, so "v1.abc.42.all" gives four parts, and a stream name containing a dot
// would be refused. The scope is not checked here: an unknown one matches no viewer and leads to a
// full sync.
Cursor parse_cursor(std::string_view text) {
    const auto invalid = [] {
        return http::ApiError(400, "tickets/invalid_cursor", "Не удалось обновить список заявок. Обновите страницу.",
                              {{"field", "since"}, {"error", "invalid sync cursor"}});
    };
    std::vector<std::string_view> parts;
    while (true) {
        const auto dot = text.find('.');
        parts.push_back(text.substr(0, dot));
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    if (parts.size() != 4 || parts[0] != "v1" || parts[1].empty()) throw invalid();
    Cursor cursor{std::string(parts[1]), 0, std::string(parts[3])};
    const auto [end, error] = std::from_chars(parts[2].data(), parts[2].data() + parts[2].size(), cursor.seq);
    // The whole part must be consumed, so "42x" fails, as do an empty number and one that
    // overflows 64 bits.
    if (error != std::errc() || end != parts[2].data() + parts[2].size() || cursor.seq < 0) throw invalid();
    return cursor;
}

}  // namespace

std::string listed_clause(const Viewer& viewer, std::vector<store::Value>& params) {
    std::string sql = "deleted_at IS NULL AND rejected_at IS NULL AND status <> 'proposed'";
    if (viewer.narrowed) {
        // The brackets keep the OR from escaping the conditions before it. Both placeholders take
        // the same id, so it is bound twice.
        sql += " AND (creator_id = ? OR assigned_mechanic_id = ?)";
        params.emplace_back(viewer.user_id);
        params.emplace_back(viewer.user_id);
    }
    return sql;
}

std::string sync_page(Book& book, const Viewer& viewer, const std::optional<std::string>& since, std::size_t limit) {
    std::optional<Cursor> cursor;
    if (since && !since->empty()) cursor = parse_cursor(*since);
    // Read before the tickets: every change numbered up to here is already committed when they are read.
    const auto [stream, last_seq] = book.position();
    // The person's view was narrowed since the cursor (a new role): the tickets outside it go, whenever
    // they last changed, since a merge would keep them.
    const bool narrowed_since = cursor && cursor->stream == stream && cursor->scope == "all" && viewer.narrowed;
    // Must follow narrowed_since, which still needs the old cursor. A number beyond the stream's
    // end also forces a full sync.
    if (cursor && (cursor->stream != stream || cursor->scope != scope_of(viewer) || cursor->seq > last_seq)) {
        cursor.reset();
    }

    // One row more than the page holds shows whether anything remains. With limit 2 and changes 8,
    // 9 and 12, the third row is dropped and the next page starts after 9.
    const std::string page = "ORDER BY change_seq LIMIT " + std::to_string(limit + 1);
    std::vector<Ticket> rows;
    if (cursor) {
        rows = book.select("change_seq > ?", {cursor->seq}, page);
    } else {
        std::vector<store::Value> params;
        const std::string where = listed_clause(viewer, params);
        rows = book.select(where, params, page);
    }
    const bool truncated = rows.size() > limit;
    if (truncated) rows.resize(limit);

    const std::int64_t last_examined = rows.empty() ? 0 : rows.back().change_seq;
    std::vector<Ticket> visible;
    visible.reserve(rows.size());
    std::vector<std::string> deleted;
    if (narrowed_since) {
        // The cursor has been reset by now, so the loop below adds no ids to this list. The new
        // cursor carries the narrow scope, so later pages skip this scan.
        for (const auto& row : book.select("", {}, "ORDER BY change_seq")) {
            if (!viewer.sees_listed(row)) deleted.push_back(row.id);
        }
    }
    for (auto& row : rows) {
        if (viewer.sees_listed(row)) {
            visible.push_back(std::move(row));
        } else if (cursor && book.was_listed_between(row.id, cursor->seq, row.change_seq,
                                                      viewer.narrowed ? std::optional(viewer.user_id) : std::nullopt,
                                                      row.creator_id)) {
            deleted.push_back(row.id);
        }
    }
    // A truncated page ends at its last ticket; a complete one at the stream's end as read above.
    const std::int64_t reached = truncated ? last_examined : std::max(last_seq, last_examined);
    // Written as text, keys in the order a JSON object dump would give them.
    std::string out = "{\"deletedIds\":[";
    for (std::size_t i = 0; i < deleted.size(); ++i) {
        if (i > 0) out.push_back(',');
        http::append_json_string(out, deleted[i]);
    }
    out += "],\"nextSinceId\":null,\"serverTime\":";
    http::append_json_string(out, cursor_text(stream, reached, viewer));
    out += ",\"tickets\":";
    book.append_records(visible, out);
    out += truncated ? ",\"truncated\":true}" : ",\"truncated\":false}";
    return out;
}

}  // namespace velmo::tickets
