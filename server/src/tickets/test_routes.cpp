/*
 * Registers a test control route that fills a company with plain tickets. The request is checked
 * and its creator found before anything is written; then the company's objects and lifts are read
 * once and dealt out to the new tickets in turn. All tickets are saved through the book in one
 * transaction, and clients are told after the commit.
 */
#include <nlohmann/json.hpp>

#include "accounts/directory.h"
#include "common/clock.h"
#include "common/crypto.h"
#include "common/encoding.h"
#include "http/json.h"
#include "live/hub.h"
#include "objects/fields.h"
#include "store/database.h"
#include "tickets/access.h"
#include "tickets/book.h"
#include "tickets/input.h"
#include "tickets/routes.h"

namespace velmo::tickets {

void add_test_routes(http::Router& router, Services& services) {
    // {company, count, login?, status?}: plain tickets in bulk, one transaction, one announcement.
    router.add("POST", "/_test/tickets/generate", http::Access::TestControl, [&services](http::Call& call) {
        const auto body = http::json_body(call.request);
        const auto company = http::required_string(body, "company", "company is required");
        const auto count = body.value("count", std::int64_t{1});
        // Both ends are allowed, and a missing count means one ticket.
        if (count < 1 || count > 100'000) throw http::errors::invalid_field("count", "1 to 100000");
        const auto status = body.value("status", std::string("new"));
        if (!known_status(status)) throw http::errors::invalid_field("status", "a ticket status");
        accounts::Directory directory(services.db);
        if (!directory.company_name(company)) throw http::errors::not_found("companies/not_found", "Компания не найдена.");

        std::optional<accounts::User> creator;
        // A given login is trimmed and lowercased before the lookup. Without one, the company's
        // admins are ordered by user id, so repeated calls choose the same creator.
        if (const auto login = http::optional_string(body, "login")) {
            creator = directory.user_by_login(to_lower_ascii(trim(*login)));
        } else if (const auto admin = services.db.query_one(
                       "SELECT user_id FROM membership_roles WHERE company_id = ? AND role_slug = 'admin' ORDER BY user_id",
                       {company})) {
            creator = directory.user_by_id(admin->integer(0));
        }
        // A login can belong to a user outside this company, so finding the user is not enough.
        if (!creator || !directory.is_member(company, creator->id)) {
            throw http::errors::not_found("users/not_found", "Нет в компании.");
        }
        struct Place {
            std::string object_id, object_name;
            std::optional<std::string> lift_id, lift_name, lift_number, entrance;
        };
        std::vector<Place> places;
        // The left join yields one row per lift and keeps an object without lifts as a single row
        // with null lift fields. NULLIF turns empty text into null, so COALESCE can fall back to
        // the model name or the registration number.
        for (const auto& row : services.db.query(
                 "SELECT o.id, o.title, l.id, COALESCE(NULLIF(l.location, ''), NULLIF(l.model_name, '')), "
                 "COALESCE(NULLIF(l.factory_number, ''), NULLIF(l.registration_number, '')), l.entrance "
                 "FROM objects o LEFT JOIN lifts l ON l.object_id = o.id AND l.company_id = o.company_id "
                 "WHERE o.company_id = ? ORDER BY o.position, l.position",
                 {company})) {
            places.push_back({row.text(0), row.text(1), row.optional_text(2), row.optional_text(3), row.optional_text(4),
                              row.optional_text(5)});
        }
        static const char* const kinds[] = {"emergency", "stopped", "stuck", "intercom"};

        Book book(services.db, company);
        nlohmann::json ids = nlohmann::json::array();
        // The whole batch shares this one timestamp.
        const std::string now = now_iso();
        auto tx = services.db.transaction();
        for (std::int64_t i = 0; i < count; ++i) {
            Ticket t;
            t.id = new_uuid();
            t.short_id = book.next_short_id();
            // A company without objects still gets its tickets, just without a place.
            if (!places.empty()) {
                // With 3 places and 5 tickets the places run 0, 1, 2, 0, 1, while the kinds below
                // run 0, 1, 2, 3, 0.
                const auto& place = places[static_cast<std::size_t>(i) % places.size()];
                t.object_id = place.object_id;
                t.object_name = place.object_name;
                t.lift_id = place.lift_id;
                t.lift_name = place.lift_name;
                t.lift_number = place.lift_number;
                t.entrance = place.entrance;
            }
            t.ticket_type = kinds[i % 4];
            if (incident_kind(t.ticket_type)) t.event_time = now;
            t.description = "Тестовая заявка " + t.short_id;
            t.status = status;
            t.creator_id = creator->id;
            t.creator_name = creator->name;
            book.save(t, std::nullopt, {{"created", "Ticket created", "", creator->id, creator->name}}, now);
            // Ids are returned for up to 1000 tickets; beyond that the answer has only the count.
            // The same limit is repeated below and must change together with this one.
            if (count <= 1000) ids.push_back(t.id);
        }
        tx.commit();
        // Sent after the commit, so a client that reloads at once finds the new tickets.
        services.hub.to_company(company, "resource_changed", {{"resource", "tickets"}});
        nlohmann::json out{{"count", count}};
        if (count <= 1000) out["ids"] = std::move(ids);
        return http::json_response(out);
    });
}

}  // namespace velmo::tickets
