/*
 * Fills a new company with generated lifts, mechanics and maintenance cycles through a single
 * test-control request. The sizes are checked first, then everything is written in one
 * transaction, so a half-built company is never committed. Objects, pinned mechanics and cycle
 * dates all derive from the loop counters, so equal sizes on the same day give the same layout
 * apart from the random ids.
 */
#include <nlohmann/json.hpp>

#include "accounts/directory.h"
#include "accounts/passwords.h"
#include "common/clock.h"
#include "common/company_time.h"
#include "common/crypto.h"
#include "http/errors.h"
#include "http/json.h"
#include "maintenance/cycle.h"
#include "maintenance/routes.h"
#include "maintenance/seed.h"
#include "workcal/calendar.h"

namespace velmo::maintenance {

void add_test_routes(http::Router& router, Services& services) {
    // {company, lifts, mechanics, password}: a new company with a planner ("planner@{company}.velmo.test"),
    // mechanics, objects of five lifts each pinned in turn, cycles spread over the year, the national
    // calendar, and plan settings of five lifts a day.
    router.add("POST", "/_test/maintenance/fleet", http::Access::TestControl, [&services](http::Call& call) {
        const auto body = http::json_body(call.request);
        const auto company = http::required_string(body, "company", "company is required");
        const auto password = http::required_string(body, "password", "password is required");
        const auto lift_count = body.value("lifts", std::int64_t{2000});
        const auto mechanic_count = body.value("mechanics", std::int64_t{20});
        if (lift_count < 1 || lift_count > 20'000) throw http::errors::invalid_field("lifts", "1 to 20000");
        if (mechanic_count < 1 || mechanic_count > 500)
            throw http::errors::invalid_field("mechanics", "1 to 500");
        accounts::Directory directory(services.db);
        // An existing company is refused before anything is written; the route never extends one.
        if (directory.company_name(company))
            throw http::ApiError(409, "companies/exists", "Компания уже есть.");

        auto& db = services.db;
        // Hashed once and shared by the planner and all mechanics, so the cost doesn't grow with
        // their number and one password opens each account.
        const std::string hash = accounts::hash_password(password);
        auto tx = db.transaction();
        directory.create_company(company, "Сгенерированная компания " + company, "Europe/Moscow");
        const auto planner = directory.create_user("planner@" + company + ".velmo.test", "Плановик", hash);
        directory.add_member(company, planner, {"admin"});
        directory.accept_pdn(company, planner);
        std::vector<std::int64_t> mechanics;
        for (std::int64_t i = 0; i < mechanic_count; ++i) {
            const auto id =
                directory.create_user("mech" + std::to_string(i + 1) + "@" + company + ".velmo.test",
                                      "Механик " + std::to_string(i + 1), hash);
            directory.add_member(company, id, {"mechanic"});
            mechanics.push_back(id);
        }
        // Needs the company created above, because the zone that decides today's date is looked up
        // for it.
        const auto today = *day_of(velmo::today(company_zone(db, company)));
        const int month = month_of_day(today);
        const std::string now = now_iso();
        std::string object;
        std::int64_t objects = 0;
        for (std::int64_t i = 0; i < lift_count; ++i) {
            // Starts a new object at each fifth lift: 12 lifts make three objects, the last with
            // two lifts.
            if (i % 5 == 0) {
                object = new_uuid();
                db.execute(
                    "INSERT INTO objects (id, company_id, title, address, position, created_at, updated_at) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?)",
                    {object, company, "Дом " + std::to_string(objects + 1),
                     "ул. Генерируемая, " + std::to_string(objects + 1), objects, now, now});
                // The object number is still zero-based here, so mechanics take turns from the
                // first: with 20 of them, objects 0 and 20 go to the same one.
                db.execute(
                    "INSERT INTO object_mechanics (company_id, object_id, user_id, is_primary, created_at) "
                    "VALUES (?, ?, ?, 1, ?)",
                    {company, object, mechanics[static_cast<std::size_t>(objects % mechanic_count)], now});
                ++objects;
            }
            const std::string lift = new_uuid();
            db.execute(
                "INSERT INTO lifts (id, company_id, object_id, location, position, created_at, updated_at) "
                "VALUES (?, ?, ?, ?, ?, ?, ?)",
                {lift, company, object, "Подъезд " + std::to_string(i % 5 + 1), i % 5, now, now});
            // By now objects has been incremented, so it counts from one. Lift 30 belongs to the
            // seventh object: its anchor is seven months back, on day 3, as 30 % 28 is 2. The day
            // never exceeds 28, so it exists in every month, and anchors reach at most 11 months
            // back, after the cycle's start.
            add_cycle(db, company, lift, period_text(month - 12),
                      date_text(first_day(month - static_cast<int>(objects % 12)) + (i % 28)), "fleet");
        }
        db.execute(
            "INSERT INTO maintenance_plan_settings (company_id, lifts_per_day, configured, updated_at) "
            "VALUES (?, 5, 1, ?)",
            {company, now});
        const int year = civil_from_days(today).year;
        workcal::fill_national_days(db, company, year, year + 1);
        tx.commit();
        return http::json_response(
            {{"company", company}, {"login", "planner@" + company + ".velmo.test"}, {"objects", objects}});
    });
}

}  // namespace velmo::maintenance
