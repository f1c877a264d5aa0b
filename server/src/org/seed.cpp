/*
 * Fills the demo companies' profiles and records their acceptance of the offer. It looks up three
 * seeded users by e-mail, then in one transaction patches the profile of "demo" and accepts the
 * offer for both companies. It relies on the accounts having been seeded before it runs.
 */
#include "org/seed.h"

#include <nlohmann/json.hpp>

#include "org/legal.h"
#include "org/profile.h"

namespace velmo::org {

namespace {

// Returns 0 when no user has the address, which the caller treats as "not there".
std::int64_t user_of(store::Database& db, const char* email) {
    const auto row = db.query_one("SELECT id FROM users WHERE email = ?", {std::string(email)});
    return row ? row->integer(0) : 0;
}

}  // namespace

// The demo company's details partly filled (phone and e-mail left for the set-up), its responsible
// persons named for the journals; the second company's details empty. Both have accepted the offer.
void seed_demo(store::Database& db) {
    const auto admin = user_of(db, "admin@demo.velmo.test");
    const auto director = user_of(db, "director@demo.velmo.test");
    const auto second_admin = user_of(db, "admin@podem.velmo.test");
    // A missing account ends the step before the transaction opens, so a database without all
    // three demo users is left untouched.
    if (admin == 0 || director == 0 || second_admin == 0) return;

    auto tx = db.transaction();
    // The "operation" signatory is tied to an account by userId, passed as text; the "maintenance"
    // one is given by name alone.
    patch_profile(db, "demo",
                  {{"legalName", "ООО «Лифт-Сервис Юг»"},
                   {"directorFullName", "Волков Андрей Викторович"},
                   {"inn", "2311234567"},
                   {"kpp", "231101001"},
                   {"ogrn", "1172375012345"},
                   {"city", "Краснодар"},
                   {"legalAddress", "350000, Краснодар, ул. Красная, д. 120, офис 4"},
                   {"signatories",
                    {{"operation",
                      {{"userId", std::to_string(director)},
                       {"fullName", "Волков Андрей Викторович"},
                       {"position", "Директор"},
                       {"actNumber", "12-К"},
                       {"actDate", "2025-01-10"}}},
                     {"maintenance",
                      {{"fullName", "Смирнов Олег Петрович"},
                       {"position", "Главный инженер"},
                       {"actNumber", "13-К"},
                       {"actDate", "2025-01-10"}}}}}});
    accept_current_offer(db, "demo", admin);
    accept_current_offer(db, "podem", second_admin);
    tx.commit();
}

}  // namespace velmo::org
