/*
 * Serves the update streams over HTTP. A client reads its state, then asks for what lies above the
 * pts it holds, and gets either a slice of updates or "tooLong" with the current state. The held
 * poll joins the same difference with the frames queued for that client, and a frame posted by the
 * client is answered at once in the same "events" form. The handlers keep no state of their own:
 * positions come from the update log in the database, presence from the hub.
 */
#include "updates/routes.h"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>

#include "accounts/directory.h"
#include "accounts/sessions.h"
#include "common/clock.h"
#include "common/encoding.h"
#include "http/errors.h"
#include "http/json.h"
#include "live/frames.h"
#include "live/hub.h"
#include "live/poll_clients.h"
#include "updates/update_log.h"

namespace velmo::updates {

namespace {

constexpr std::int64_t kTotalLimit = 100'000;  // a longer gap is answered "tooLong"
constexpr std::int64_t kSliceLimit = 1'000;    // updates per answer; more follow with "slice"
// Chats get a smaller gap than a person's own stream before the answer turns to "tooLong".
constexpr std::int64_t kChatTotalLimit = 10'000;
constexpr std::int64_t kChatPollSeconds = 30;  // how soon a client polls an open chat again
constexpr std::int64_t kMaxHoldSeconds = 55;
// Limits the well-formed ids looked up per request; the rest of the list is ignored without an
// error.
constexpr std::size_t kMaxPresenceIds = 200;

// Reads an optional number. A missing or empty parameter gives nullopt, so the caller picks the
// default; text that isn't wholly a number, overflows or lies below min is refused; a value above
// max is lowered to it. With limits 1 and 1000, "5000" gives 1000, while "0" and "12x" are errors.
std::optional<std::int64_t> integer_param(const std::map<std::string, std::string>& query, const char* name,
                                          std::int64_t min, std::int64_t max) {
    const auto it = query.find(name);
    if (it == query.end() || it->second.empty()) return std::nullopt;
    std::int64_t value = 0;
    const auto& text = it->second;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it can't use, so the end has to be compared to catch
    // trailing text.
    if (ec != std::errc() || end != text.data() + text.size() || value < min) {
        throw http::errors::invalid_field(name, std::string("Некорректное значение «") + name + "».");
    }
    return std::min(value, max);
}

// With INT64_MAX as the upper bound nothing is ever lowered here, so the caller gets the number
// exactly as sent.
std::int64_t required_integer(const std::map<std::string, std::string>& query, const char* name) {
    const auto value = integer_param(query, name, 0, INT64_MAX);
    if (!value) throw http::errors::invalid_field(name, std::string("Не указано «") + name + "».");
    return *value;
}

// The id a tab's long-polling client gives itself: a UUID or a short token of letters and digits.
std::string session_param(const std::map<std::string, std::string>& query) {
    const auto it = query.find("session");
    std::string session = it == query.end() ? std::string() : it->second;
    // The lambda takes unsigned char because isalnum is undefined for negative char values, which
    // bytes of non-ASCII text can be.
    const bool valid = !session.empty() && session.size() <= 64 &&
                       std::all_of(session.begin(), session.end(), [](unsigned char c) {
                           return std::isalnum(c) != 0 || c == '-' || c == '_';
                       });
    if (!valid) throw http::errors::invalid_field("session", "Некорректный идентификатор сеанса.");
    return session;
}

nlohmann::json update_list(const std::vector<Update>& updates) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& u : updates) list.push_back(u.to_json());
    return list;
}

// Starts from an explicit object so that a person without boxes gets {} and not null.
nlohmann::json boxes_json(const std::map<std::string, std::int64_t>& boxes) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [chat, pts] : boxes) out[chat] = pts;
    return out;
}

nlohmann::json empty_records() { return nlohmann::json::object(); }

// The person's updates above `pts`: a slice of at most `limit`, or "tooLong" when the gap is larger
// than `total_limit` (or the client is ahead of the server, whose data it no longer matches).
nlohmann::json difference(UpdateLog& log, const std::string& company, std::int64_t user, std::int64_t pts,
                          std::int64_t total_limit, std::int64_t limit) {
    // Read once and used for both the gap check and the slice check, so the two decisions agree on
    // where the stream ends.
    const std::int64_t current = log.current(company, user);
    nlohmann::json out{
        {"messages", empty_records()}, {"chats", empty_records()}, {"drafts", empty_records()}};
    // With the limit at 100000 and the stream at 100001, a client at pts 0 is told "tooLong",
    // while one at pts 1 still gets its updates in slices. The answer carries the current pts,
    // from which the client can go on after reloading its data.
    if (pts > current || current - pts > total_limit) {
        out["updates"] = nlohmann::json::array();
        out["state"] = {{"pts", current}, {"date", now_seconds()}};
        out["slice"] = false;
        out["tooLong"] = true;
        out["boxes"] = boxes_json(log.boxes(company, user));
        return out;
    }
    const auto updates = log.since(company, user, pts, limit);
    // A full page alone doesn't mean more follows: the last update may be exactly the current one.
    // The size test also guards back(), because limit is at least 1 and a page of that size can't
    // be empty.
    const bool slice = static_cast<std::int64_t>(updates.size()) == limit && updates.back().pts < current;
    out["updates"] = update_list(updates);
    // A slice reports the pts of its last update, so the next request continues there. With the
    // stream at 2500, steps of one and a limit of 1000, a client at 0 gets states 1000, 2000 and
    // then 2500 with slice false.
    out["state"] = {{"pts", slice ? updates.back().pts : current}, {"date", now_seconds()}};
    out["slice"] = slice;
    out["tooLong"] = false;
    out["boxes"] = boxes_json(log.boxes(company, user));
    return out;
}

}  // namespace

void add_update_routes(http::Router& router, Services& services, live::PollClients& polls) {
    router.add("GET", "/updates/state", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        UpdateLog log(services.db);
        return http::json_response({{"pts", log.current(who.company_id, who.user_id)},
                                    {"date", now_seconds()},
                                    {"boxes", boxes_json(log.boxes(who.company_id, who.user_id))}});
    });

    router.add("GET", "/updates/difference", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        const auto query = call.query();
        const auto pts = required_integer(query, "pts");
        // The client may only tighten this limit, as larger values are lowered to the server's
        // own.
        const auto total = integer_param(query, "pts_total_limit", 1, kTotalLimit).value_or(kTotalLimit);
        const auto limit = integer_param(query, "limit", 1, kSliceLimit).value_or(kSliceLimit);
        UpdateLog log(services.db);
        return http::json_response(difference(log, who.company_id, who.user_id, pts, total, limit));
    });

    router.add("GET", "/updates/channel_difference", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        const auto query = call.query();
        const auto chat_it = query.find("chat_id");
        if (chat_it == query.end() || chat_it->second.empty() || chat_it->second.size() > 64) {
            throw http::errors::invalid_field("chat_id", "Не указан чат.");
        }
        const std::string& chat = chat_it->second;
        const auto pts = required_integer(query, "pts");
        const auto limit = integer_param(query, "limit", 1, kSliceLimit).value_or(100);
        UpdateLog log(services.db);
        // Existence is checked before membership, so an unknown chat gives "not found" and a known
        // one the person isn't in gives "forbidden".
        const auto current = log.box_current(who.company_id, chat);
        if (!current) throw http::errors::not_found("updates/chat_not_found", "Чат не найден.");
        if (!log.is_box_member(who.company_id, chat, who.user_id)) throw http::errors::forbidden();

        nlohmann::json out{{"messages", empty_records()},
                           {"chats", empty_records()},
                           {"drafts", empty_records()},
                           {"timeout", kChatPollSeconds}};
        // Same rule as in difference: a client ahead of the box, or more than 10000 behind it,
        // gets only the current state.
        if (pts > *current || *current - pts > kChatTotalLimit) {
            out["updates"] = nlohmann::json::array();
            out["state"] = {{"pts", *current}, {"date", now_seconds()}};
            out["slice"] = false;
            out["tooLong"] = true;
            return http::json_response(out);
        }
        const auto updates = log.box_since(who.company_id, chat, pts, limit);
        // The slice is decided as for a person's stream, against the pts stored in the box row.
        const bool slice =
            static_cast<std::int64_t>(updates.size()) == limit && updates.back().pts < *current;
        out["updates"] = update_list(updates);
        out["state"] = {{"pts", slice ? updates.back().pts : *current}, {"date", now_seconds()}};
        out["slice"] = slice;
        out["tooLong"] = false;
        return http::json_response(out);
    });

    // Held until a frame for this client or an update of the person arrives, at most `timeout` seconds.
    router.add_held("GET", "/updates/poll", http::Access::Member,
                    [&services, &polls](http::Call& call, http::Responder done) {
                        const auto& who = call.who();
                        const auto query = call.query();
                        const auto session = session_param(query);
                        const auto pts = integer_param(query, "pts", 0, INT64_MAX);
                        // Without a timeout the poll is held for 25 seconds; longer wishes are cut
                        // to 55, and 0 is accepted.
                        const auto hold = integer_param(query, "timeout", 0, kMaxHoldSeconds).value_or(25);
                        auto& db = services.db;
                        // Compares with != and not <, so a client ahead of the server is also
                        // answered, and then learns "tooLong". Without pts there is nothing to
                        // compare and only frames count as news. The person is captured by value
                        // because the check can outlive this handler.
                        const auto has_news = [&db, who, pts] {
                            return pts && UpdateLog(db).current(who.company_id, who.user_id) != *pts;
                        };
                        // Builds the answer once the poll ends, possibly long after the handler
                        // returned, so it owns its copy of the person and the responder. Each path
                        // through it calls done once.
                        auto answer = [&services, &db, who, pts,
                                       done = std::move(done)](const std::vector<std::string>& frames) {
                            // The session may have ended while the poll was held (the hub closes it then).
                            try {
                                // The error is turned into a response here, since the handler that
                                // started the poll has already returned and can't report it.
                                services.sessions.recheck(who);
                            } catch (const http::ApiError& error) {
                                done(http::error_response(error));
                                return;
                            }
                            nlohmann::json events = nlohmann::json::array();
                            for (const auto& text : frames) {
                                // Parsing without exceptions turns a broken frame into a discarded
                                // value, which is not an object and is skipped, so one bad frame
                                // doesn't lose the others.
                                auto frame = nlohmann::json::parse(text, nullptr, false);
                                if (frame.is_object()) events.push_back(std::move(frame));
                            }
                            nlohmann::json out{{"events", std::move(events)}};
                            // A client that sends no pts receives only the frames and has to fetch
                            // its updates through the difference route.
                            if (pts) {
                                UpdateLog log(db);
                                auto diff = difference(log, who.company_id, who.user_id, *pts, kTotalLimit,
                                                       kSliceLimit);
                                // For "tooLong" only the flag and the new state go out. When there
                                // are no new updates neither branch runs, the answer holds just
                                // "events", and the client keeps its pts.
                                if (diff["tooLong"] == true) {
                                    out["tooLong"] = true;
                                    out["state"] = diff["state"];
                                } else if (!diff["updates"].empty()) {
                                    for (const char* field :
                                         {"updates", "messages", "chats", "drafts", "state", "boxes"}) {
                                        out[field] = std::move(diff[field]);
                                    }
                                }
                            }
                            done(http::json_response(out));
                        };
                        polls.poll(who.company_id, who.user_id, session, who.session_id,
                                   std::chrono::seconds(hold), has_news, std::move(answer));
                    });

    // A frame of a long-polling client; what the server answers to it comes back as `events`.
    router.add("POST", "/updates/events", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        // Called only for its check: a missing or malformed session is refused, and the returned
        // id isn't needed here.
        session_param(call.query());
        const auto body = http::json_body(call.request);
        const auto event = body.find("event");
        if (event == body.end() || !event->is_string() || event->get<std::string>().empty()) {
            throw http::errors::invalid_field("event", "Не указано событие.");
        }
        // Posting a frame is reported to the hub as a sign of the person, whether or not the frame
        // gets a reply.
        services.hub.seen(who.company_id, who.user_id);
        nlohmann::json events = nlohmann::json::array();
        // The raw body is passed on, not the parsed one. A frame without a reply leaves "events"
        // as an empty array.
        if (const auto reply = live::answer_client_frame(call.request.body)) {
            events.push_back(nlohmann::json::parse(*reply));
        }
        return http::json_response({{"events", std::move(events)}});
    });

    // Online marks of colleagues, from the sockets and polls the server sees. People of other
    // companies are not reported.
    router.add("GET", "/users/presence", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        const auto query = call.query();
        const auto it = query.find("user_ids");
        const std::string list = it == query.end() ? std::string() : it->second;
        accounts::Directory directory(services.db);
        nlohmann::json out = nlohmann::json::object();
        std::size_t asked = 0;
        std::size_t start = 0;
        // For "7, 9" the first pass takes "7" and moves to index 2; the second finds no comma,
        // takes " 9" up to the end, trims it and moves past the length, which ends the loop.
        while (start <= list.size() && asked < kMaxPresenceIds) {
            const std::size_t comma = std::min(list.find(',', start), list.size());
            const auto part = trim(std::string_view(list).substr(start, comma - start));
            start = comma + 1;
            std::int64_t id = 0;
            const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), id);
            // Empty or malformed parts are skipped without counting, so "7,,x,9" asks for two
            // people.
            if (part.empty() || ec != std::errc() || end != part.data() + part.size()) continue;
            // Counted before the membership check, so ids of strangers use up the limit too.
            ++asked;
            if (!directory.is_member(who.company_id, id)) continue;
            const auto presence = services.hub.presence(who.company_id, id);
            // Keyed by id, so a repeated id yields one entry. An id left out of the answer is not
            // a member of the company; a member with no known last sight has lastSeen null.
            out[std::to_string(id)] = {
                {"online", presence.online},
                {"lastSeen", presence.last_seen_ms ? nlohmann::json(iso_instant(*presence.last_seen_ms))
                                                   : nlohmann::json(nullptr)}};
        }
        return http::json_response(out);
    });
}

}  // namespace velmo::updates
