// The register's plain pieces: number keys for the duplicate check, and the rows that keep a lift.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "accounts/directory.h"
#include "app/area.h"
#include "objects/duplicates.h"
#include "objects/migrations.h"
#include "objects/references.h"
#include "store/migrations.h"
#include "store/sqlite_database.h"

namespace fs = std::filesystem;
using velmo::objects::duplicate_number_key;

TEST(DuplicateNumberKey, IgnoresSpacesAndCase) {
    // Spaces, tabs and the no-break space (bytes C2 A0) drop out and Latin and Cyrillic letters
    // turn lower case, while dashes and leading zeros stay: " 00 45\t12 " gives "004512". The
    // literal with C2 A0 is split in two because a hex escape would otherwise take in the digits
    // 34 that follow it.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"004512", "004512"},           {" 00 45\t12 ", "004512"}, {"РН-12873", "рн-12873"},
        {"Ёлка ЯА", "ёлкаяа"},          {"AbC-01", "abc-01"},     {"12\xC2\xA0" "34", "1234"},
        {"", ""},
    };
    for (const auto& [number, key] : cases) EXPECT_EQ(duplicate_number_key(number), key) << number;
}

TEST(LiftReferences, ApplyOnceTheirTableExistsAndStayInTheCompany) {
    const fs::path folder = fs::temp_directory_path() / ("velmo-objects-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder);
    {
        // The inner block destroys the database before the folder is removed, so no open file is
        // left in it.
        velmo::store::SqliteDatabase db(folder / "velmo.db");
        const velmo::Options options;
        const std::string link_origin;
        velmo::store::migrate(
            db, velmo::app::all_migrations(velmo::app::areas({options, folder, link_origin})));
        velmo::accounts::Directory(db).create_company("a", "A", "Europe/Moscow");
        velmo::accounts::Directory(db).create_company("b", "B", "Europe/Moscow");

        // Registration takes no database: the table, the column and the message are held outside
        // it, and lift_reference looks for the table at each call.
        velmo::objects::add_lift_reference({"test_repairs", "lift_id", "По лифту есть ремонты."});
        // Registered before its table exists: nothing refers yet.
        EXPECT_FALSE(velmo::objects::lift_reference(db, "a", "lift-1").has_value());

        db.run_script("CREATE TABLE test_repairs (company_id TEXT NOT NULL, lift_id TEXT NOT NULL)");
        // One row serves three lookups: the same lift and company match, while another lift or
        // another company finds nothing.
        db.execute("INSERT INTO test_repairs (company_id, lift_id) VALUES ('a', 'lift-1')");
        EXPECT_EQ(velmo::objects::lift_reference(db, "a", "lift-1"), "По лифту есть ремонты.");
        EXPECT_FALSE(velmo::objects::lift_reference(db, "a", "lift-2").has_value());
        EXPECT_FALSE(velmo::objects::lift_reference(db, "b", "lift-1").has_value());

        // The table name is checked at registration, since SQL cannot take a table name as a bound
        // parameter.
        EXPECT_THROW(velmo::objects::add_lift_reference({"x; DROP TABLE lifts", "lift_id", "-"}),
                     std::invalid_argument);
    }
    fs::remove_all(folder);
}
