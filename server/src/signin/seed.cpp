/*
 * Fills a database that already holds the company "demo" with four sign-in accounts sharing one
 * password. The operator's login doubles as the marker that seeding has already happened.
 * Accounts, memberships and second factors are written in one transaction, and the authenticator
 * message is written only after it commits, so a failure midway leaves neither half the accounts
 * nor a message about them.
 */
#include "signin/seed.h"

#include "accounts/directory.h"
#include "accounts/passwords.h"
#include "signin/second_factor.h"
#include "signin/staff.h"
#include "signin/totp.h"

namespace velmo::signin {

void seed_demo(store::Database& db, const std::string& password, const std::string& key,
               outbox::Outbox& outbox) {
    StaffOperators staff(db);
    accounts::Directory directory(db);
    if (staff.by_login("ops@velmo.test") || !directory.company_name("demo")) return;

    // Hashed before the transaction opens, so the database's write lock isn't held meanwhile; this
    // one hash serves all four accounts.
    const std::string hash = accounts::hash_password(password);
    SecondFactor factors(db, key);
    // Declared outside the block because the message after the commit still needs the secret and
    // the recovery codes.
    SecondFactor::Enrolment enrolment;
    std::string chief_email = "chief@demo.velmo.test";
    {
        auto tx = db.transaction();
        const auto manager = directory.create_user("manager@demo.velmo.test", "Елена Смирнова", hash);
        for (const char* company : {"demo", "podem"}) {
            directory.add_member(company, manager, {"dispatcher"});
            directory.accept_pdn(company, manager);
        }
        const auto chief = directory.create_user(chief_email, "Николай Фролов", hash);
        directory.add_member("demo", chief, {"director"});
        directory.accept_pdn("demo", chief);
        enrolment = factors.enable_totp(chief);

        const auto engineer = directory.create_user("engineer@demo.velmo.test", "Виктор Лебедев", hash);
        directory.add_member("demo", engineer, {"mechanic"});
        directory.accept_pdn("demo", engineer);
        // Takes the plain password, whereas create_user() and staff.create() are given the
        // finished hash.
        factors.set_cloud_password(engineer, password, "тот же, что у демо-входа");

        staff.create("ops@velmo.test", "Анна Руденко", "superadmin", hash);
        tx.commit();
    }

    std::string codes;
    for (const auto& code : enrolment.recovery_codes) codes += "  " + code + "\n";
    outbox.write("totp_enrolment", chief_email, "Двухфакторная аутентификация в Velmo",
                 "Для входа в Velmo нужен код из приложения-аутентификатора.\n\n"
                 "Добавьте аккаунт в приложение по адресу:\n" +
                     otpauth_address(chief_email, enrolment.secret) + "\n\nили вручную по ключу " +
                     base32_upper(enrolment.secret) +
                     "\n\nКоды восстановления (каждый действует один раз):\n" + codes);
}

}  // namespace velmo::signin
