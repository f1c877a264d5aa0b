/*
 * Registers HTTP handlers that put the server into a chosen state: company status, memberships,
 * update streams, sockets, clock and user flags. A typical handler parses the JSON body, resolves
 * a person by login, checks the company or membership, and writes through Directory, UpdateStream
 * or plain SQL. Where open connections must notice, the hub is told only after the database write.
 * The handlers keep a reference to the services, which therefore have to outlive the router. The
 * clock is not part of the services but shared by the whole process, so a change made here affects
 * all code that reads it.
 */
#include "testing/control_routes.h"

#include <nlohmann/json.hpp>

#include "accounts/directory.h"
#include "common/clock.h"
#include "common/company_time.h"
#include "common/encoding.h"
#include "http/errors.h"
#include "http/json.h"
#include "live/hub.h"
#include "store/database.h"
#include "testing/hold_routes.h"
#include "updates/update_stream.h"

namespace velmo::testing {

namespace {

// The login is trimmed and lower-cased before the lookup, so " Ivan " finds the user stored as
// "ivan". The handlers that take a login go through here, which gives them the same 404 for an
// unknown person.
std::int64_t user_id_of(accounts::Directory& directory, const nlohmann::json& body) {
    const auto login = to_lower_ascii(trim(http::required_string(body, "login", "login is required")));
    const auto user = directory.user_by_login(login);
    if (!user) throw http::errors::not_found("users/not_found", "Пользователь не найден.");
    return user->id;
}

// Makes `count` identical entries: count 3 with ptsCount 2 gives three updates, each carrying a
// pts_count of 2. The lower bound of 1 keeps the list from being empty, which matters because both
// callers read back() of what publishing returns.
std::vector<updates::NewUpdate> new_updates(const nlohmann::json& body,
                                            const std::optional<std::string>& chat) {
    // A default stands in only for an absent key; a present value of an incompatible type, such as
    // a string for count, makes value() throw.
    const auto count = body.value("count", std::int64_t{1});
    const auto pts_count = body.value("ptsCount", std::int64_t{1});
    // The range is checked before the cast to size_t below, where a negative count would turn into
    // a huge one.
    if (count < 1 || count > 10'000) throw http::errors::invalid_field("count", "1 to 10000");
    if (pts_count < 1 || pts_count > 100) throw http::errors::invalid_field("ptsCount", "1 to 100");
    const auto kind = http::optional_string(body, "kind").value_or("test");
    const nlohmann::json payload = body.value("payload", nlohmann::json(nullptr));
    return std::vector<updates::NewUpdate>(static_cast<std::size_t>(count),
                                           updates::NewUpdate{kind, chat, std::nullopt, payload, pts_count});
}

// The clock as tests see it; with ?company=ID also that company's zone and its "today".
nlohmann::json clock_view(Services& services, const http::Call& call) {
    nlohmann::json out{{"now", now_iso()}, {"set", clock_is_set()}};
    const auto query = call.query();
    // Without the parameter the answer holds only `now` and `set`, and no database read is made.
    if (const auto company = query.find("company"); company != query.end()) {
        // The company is looked up first so that an unknown id ends as a 404 and never reaches the
        // zone lookup.
        if (!accounts::Directory(services.db).company_name(company->second))
            throw http::errors::not_found("companies/not_found", "Компания не найдена.");
        const auto& zone = company_zone(services.db, company->second);
        out["timeZone"] = zone.name();
        // This date can differ from the UTC one: at 22:30 UTC, a zone at UTC+3 is already in the
        // next day.
        out["today"] = today(zone);
    }
    return out;
}

}  // namespace

void add_control_routes(http::Router& router, Services& services) {
    // {status: "active" | "suspended"}
    router.add("POST", "/_test/companies/{id}/status", http::Access::TestControl,
               [&services](http::Call& call) {
                   const auto body = http::json_body(call.request);
                   const auto status = http::required_string(body, "status", "status is required");
                   // Checked before the UPDATE, so no other text can get into the status column
                   // through this route.
                   if (status != "active" && status != "suspended")
                       throw http::errors::invalid_field("status", "active or suspended");
                   // The row count doubles as the existence check: zero means no company has this
                   // id. Setting the status a company already has still matches its row, so it is
                   // not reported as missing.
                   if (services.db.execute("UPDATE companies SET status = ? WHERE id = ?",
                                           {status, call.param("id")}) == 0) {
                       throw http::errors::not_found("companies/not_found", "Компания не найдена.");
                   }
                   // Closed after the new status is stored, so a client that reconnects at once is
                   // judged by the suspended state. Activating a company closes nothing.
                   if (status == "suspended") services.hub.close_company(call.param("id"));
                   return http::no_content();
               });

    // {login, company, roles?, pdnAccepted?}: adds the membership when missing, then applies what is given.
    router.add("POST", "/_test/memberships", http::Access::TestControl, [&services](http::Call& call) {
        const auto body = http::json_body(call.request);
        accounts::Directory directory(services.db);
        const auto user_id = user_id_of(directory, body);
        const auto company = http::required_string(body, "company", "company is required");
        if (!directory.company_name(company))
            throw http::errors::not_found("companies/not_found", "Компания не найдена.");
        // Read before the membership is added, so a value that is not a list of strings throws
        // while nothing has been written yet.
        std::vector<std::string> roles = body.value("roles", std::vector<std::string>{});
        // A new member starts with no roles; any roles come from the block below, the same way as
        // for an existing member.
        if (!directory.is_member(company, user_id)) directory.add_member(company, user_id, {});
        // Presence is tested, not emptiness: "roles": [] asks for all roles to be taken away,
        // while leaving the key out keeps the current ones.
        if (body.contains("roles")) {
            // A false result means the change would take the role from the company's only
            // administrator; it becomes a 409 and no notice is sent.
            if (!directory.set_roles(company, user_id, roles)) {
                throw http::ApiError(409, "users/last_admin",
                                     "Нельзя снять роль с единственного администратора.");
            }
            // Sent after the roles are stored, so a client that refetches its capabilities on this
            // event reads the new ones.
            services.hub.to_user(company, user_id, "resource_changed", {{"resource", "capabilities"}});
        }
        // Three cases: true records a consent, false clears both consent columns as if it had
        // never been given, and an absent key leaves the consent alone. A value that is not a
        // boolean makes get<bool>() throw.
        if (body.contains("pdnAccepted")) {
            if (body.at("pdnAccepted").get<bool>()) {
                directory.accept_pdn(company, user_id);
            } else {
                services.db.execute(
                    "UPDATE memberships SET pdn_accepted_version = NULL, pdn_accepted_at = NULL "
                    "WHERE company_id = ? AND user_id = ?",
                    {company, user_id});
            }
        }
        // The view is read again after the changes, so the answer shows the stored result and not
        // an echo of the request.
        return http::json_response(directory.user_view(company, user_id));
    });

    // {login, company, count?, kind?, chatId?, payload?, ptsCount?, announce?}: appends to the person's
    // update stream; with announce false the live connections miss them, as after a dropped connection.
    router.add("POST", "/_test/updates", http::Access::TestControl, [&services](http::Call& call) {
        const auto body = http::json_body(call.request);
        accounts::Directory directory(services.db);
        const auto user_id = user_id_of(directory, body);
        const auto company = http::required_string(body, "company", "company is required");
        // Unlike the memberships route, this one does not add the person; a login outside the
        // company gets a 404 before anything is published.
        if (!directory.is_member(company, user_id))
            throw http::errors::not_found("users/not_found", "Нет в компании.");
        // A missing chatId is passed on as no chat at all, and announce defaults to true, so a
        // plain request also reaches live connections.
        const auto written =
            updates::UpdateStream(services.db, services.hub)
                .publish(company, user_id, new_updates(body, http::optional_string(body, "chatId")),
                         body.value("announce", true));
        // The pts of the last written entry is the position a client holds once it has applied the
        // whole batch.
        return http::json_response({{"pts", written.back().pts}});
    });

    // {company, chatId, members: [login], count?, kind?, payload?, announce?}: a chat with its own box.
    router.add("POST", "/_test/chat-updates", http::Access::TestControl, [&services](http::Call& call) {
        const auto body = http::json_body(call.request);
        accounts::Directory directory(services.db);
        const auto company = http::required_string(body, "company", "company is required");
        const auto chat = http::required_string(body, "chatId", "chatId is required");
        std::vector<std::int64_t> members;
        // All logins are resolved before the box is opened, so one unknown login ends the request
        // with a 404 and no box. An absent list opens the box with no members given.
        for (const auto& login : body.value("members", std::vector<std::string>{})) {
            // The login is wrapped in a small body of its own so that user_id_of applies the same
            // trimming, lower-casing and 404 as elsewhere.
            members.push_back(user_id_of(directory, {{"login", login}}));
        }
        updates::UpdateStream stream(services.db, services.hub);
        // The box has to be opened before publish_to_box can write to it for these members.
        stream.open_box(company, chat, members);
        const auto written =
            stream.publish_to_box(company, chat, new_updates(body, chat), body.value("announce", true));
        return http::json_response({{"pts", written.back().pts}});
    });

    // {websocket: "allowed" | "refused"}: refusing also closes the open sockets, so clients fall back.
    router.add("POST", "/_test/live", http::Access::TestControl, [&services](http::Call& call) {
        const auto body = http::json_body(call.request);
        const auto mode = http::required_string(body, "websocket", "websocket is required");
        if (mode != "allowed" && mode != "refused")
            throw http::errors::invalid_field("websocket", "allowed or refused");
        // Refusal is switched on before the open sockets are closed. In the other order, a client
        // could reconnect between the two calls and keep its socket. With "allowed" only the
        // switch changes.
        services.hub.refuse_sockets(mode == "refused");
        if (mode == "refused") services.hub.close_all();
        return http::no_content();
    });

    // {now: ISO instant | null}: the server's clock reads `now` and runs on from there; null gives the
    // system's time back (as does DELETE). GET shows it.
    router.add("GET", "/_test/clock", http::Access::TestControl,
               [&services](http::Call& call) { return http::json_response(clock_view(services, call)); });
    router.add("POST", "/_test/clock", http::Access::TestControl, [&services](http::Call& call) {
        const auto body = http::json_body(call.request);
        // A missing key is an error while an explicit null is a command, so a misspelt field
        // cannot silently reset the clock.
        if (!body.contains("now")) throw http::errors::invalid_field("now", "now is required");
        if (body.at("now").is_null()) {
            reset_clock();
        } else {
            const auto text = http::optional_string(body, "now");
            // A missing text and an unparseable one both end as an empty `millis`, so a single
            // check below covers the two.
            const auto millis = text ? parse_iso_instant(*text) : std::nullopt;
            if (!millis)
                throw http::errors::invalid_field("now", "an ISO-8601 instant, e.g. 2026-03-02T09:00:00Z");
            set_clock(*millis);
        }
        // Built after the change, so the answer already shows the new time, and with ?company=ID
        // that company's new date too.
        return http::json_response(clock_view(services, call));
    });
    router.add("DELETE", "/_test/clock", http::Access::TestControl, [&services](http::Call& call) {
        reset_clock();
        return http::json_response(clock_view(services, call));
    });

    // {login, passwordChangeRequired?, disabled?}
    router.add("POST", "/_test/users", http::Access::TestControl, [&services](http::Call& call) {
        const auto body = http::json_body(call.request);
        accounts::Directory directory(services.db);
        const auto user_id = user_id_of(directory, body);
        // Each flag is handled on its own, so a request can change one and leave the other as it
        // was.
        if (body.contains("passwordChangeRequired")) {
            // SQLite has no boolean type, so the flag is bound as the integer 1 or 0. The
            // updated_at value comes from the settable clock, like other times here.
            services.db.execute(
                "UPDATE users SET password_change_required = ?, updated_at = ? WHERE id = ?",
                {std::int64_t{body.at("passwordChangeRequired").get<bool>() ? 1 : 0}, now_iso(), user_id});
        }
        if (body.contains("disabled")) {
            const bool disabled = body.at("disabled").get<bool>();
            services.db.execute("UPDATE users SET disabled = ?, updated_at = ? WHERE id = ?",
                                {std::int64_t{disabled ? 1 : 0}, now_iso(), user_id});
            // Connections are dropped after the flag is stored, and only when disabling; enabling
            // a user again leaves the hub alone.
            if (disabled) services.hub.close_user(user_id);
        }
        return http::no_content();
    });

    // The hold routes keep their state to themselves, so they need the router but none of the
    // services.
    add_hold_routes(router);
}

}  // namespace velmo::testing
