/*
 * Creates two demo companies and their people, so that a fresh installation has logins for several
 * roles. If the "demo" company already exists the function returns at once; otherwise it hashes
 * the shared password once and writes companies, users, memberships and consent marks through one
 * Directory in a single transaction.
 */
#include <vector>

#include "accounts/area.h"
#include "accounts/directory.h"
#include "accounts/passwords.h"

namespace velmo::accounts {

namespace {

struct Person {
    const char* email;
    const char* name;
    const char* role;
};

}  // namespace

void seed_demo(const app::SeedContext& context) {
    auto& db = context.db;
    Directory directory(db);
    // Folders seeded before the steps were recorded already hold the companies.
    if (directory.company_name("demo")) return;

    const std::vector<Person> demo{
        {"admin@demo.velmo.test", "Ирина Соколова", "admin"},
        {"director@demo.velmo.test", "Андрей Волков", "director"},
        {"dispatcher@demo.velmo.test", "Марина Ковалева", "dispatcher"},
        {"mechanic1@demo.velmo.test", "Сергей Петров", "mechanic"},
        {"mechanic2@demo.velmo.test", "Дмитрий Орлов", "mechanic"},
        {"uk@demo.velmo.test", "Ольга Никитина", "uk_representative"},
    };
    const std::vector<Person> podem{
        {"admin@podem.velmo.test", "Павел Егоров", "admin"},
    };

    // One hash serves every demo login: they share one published password, so separate salts protect nothing.
    const std::string password_hash = hash_password(context.demo_password);
    // Both companies are committed together because the guard above looks for "demo" alone. Were
    // "demo" stored without "podem", the next run would return early and leave "podem" missing.
    auto tx = db.transaction();
    directory.create_company("demo", "ООО «Лифт-Сервис Юг»", "Europe/Moscow");
    directory.create_company("podem", "ООО «Подъем»", "Europe/Moscow");
    // The pairs hold pointers, so the lists of people are not copied into the initializer list.
    for (const auto& [company, people] : {std::pair{"demo", &demo}, std::pair{"podem", &podem}}) {
        for (const Person& person : *people) {
            const auto id = directory.create_user(person.email, person.name, password_hash);
            directory.add_member(company, id, {person.role});
            directory.accept_pdn(company, id);
        }
    }
    tx.commit();
}

}  // namespace velmo::accounts
