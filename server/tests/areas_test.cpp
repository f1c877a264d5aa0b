// Areas plug in through one list: their migrations together (versions unique, run by what is missing),
// their demo seed steps once per data folder, and a network layer that knows no domain area.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "app/area.h"
#include "outbox/outbox.h"
#include "store/migrations.h"
#include "store/sqlite_database.h"
#include "support/server_process.h"

using namespace velmo;

namespace {

std::vector<int> applied_versions(store::Database& db) {
    std::vector<int> out;
    for (const auto& row : db.query("SELECT version FROM schema_migrations ORDER BY version")) {
        out.push_back(static_cast<int>(row.integer(0)));
    }
    return out;
}

bool has_table(store::Database& db, const std::string& name) {
    return db.query_one("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", {name}).has_value();
}

// The real area list over a temporary data folder.
struct RealAreas {
    test::TempDir dir;
    Options options;
    std::string link_origin = "http://127.0.0.1:1";
    std::vector<app::Area> areas = app::areas({options, dir.path(), link_origin});
};

}  // namespace

TEST(Migrations, RunWhatIsMissingInVersionOrderAndRefuseClashesAndUnknownVersions) {
    test::TempDir dir;
    store::SqliteDatabase db(dir.path() / "m.db");

    const store::Migration a{1, "CREATE TABLE a (x INTEGER);"};
    const store::Migration b{150, "CREATE TABLE b (x INTEGER);"};
    const store::Migration c{300, "CREATE TABLE c (x INTEGER REFERENCES a(x));"};

    // Two areas claiming one version: refused before anything runs.
    EXPECT_THROW(store::migrate(db, {a, c, {300, "CREATE TABLE d (x INTEGER);"}}), std::logic_error);
    EXPECT_FALSE(has_table(db, "a"));

    // Given out of order, they still run by version (c needs a first).
    store::migrate(db, {c, a});
    EXPECT_EQ(applied_versions(db), (std::vector<int>{1, 300}));

    // An area added later with a lower block still runs; the rest do not run again.
    store::migrate(db, {a, b, c});
    EXPECT_TRUE(has_table(db, "b"));
    EXPECT_EQ(applied_versions(db), (std::vector<int>{1, 150, 300}));

    // A failing migration leaves nothing of itself behind.
    EXPECT_ANY_THROW(store::migrate(db, {a, b, c, {400, "CREATE TABLE e (x INTEGER); CREATE TABLE e (y);"}}));
    EXPECT_FALSE(has_table(db, "e"));
    EXPECT_EQ(applied_versions(db), (std::vector<int>{1, 150, 300}));

    // A folder holding a version this program does not know was written by a newer one.
    EXPECT_THROW(store::migrate(db, {a, c}), std::runtime_error);
}

TEST(Areas, VersionsAreUniqueAndAnOlderDataFolderGetsTheNewMigrations) {
    RealAreas real;
    const auto all = app::all_migrations(real.areas);
    std::set<int> versions;
    for (const auto& m : all)
        EXPECT_TRUE(versions.insert(m.version).second) << "version " << m.version << " twice";
    // Data folders of earlier builds hold these; their numbers never change.
    for (const int kept : {1, 100, 200, 300}) EXPECT_EQ(versions.count(kept), 1U) << kept;

    // A folder written before the time zones: its companies get the default zone.
    store::SqliteDatabase db(real.dir.path() / "old.db");
    std::vector<store::Migration> old;
    for (const auto& m : all) {
        if (m.version == 1 || m.version == 100 || m.version == 200 || m.version == 300) old.push_back(m);
    }
    store::migrate(db, old);
    db.execute(
        "INSERT INTO companies (id, name, created_at) VALUES ('old', 'Старая', '2025-01-01T00:00:00.000Z')");
    store::migrate(db, all);
    EXPECT_EQ(db.query_one("SELECT time_zone FROM companies WHERE id = 'old'")->text(0), "Europe/Moscow");
    EXPECT_EQ(applied_versions(db).size(), all.size());
}

TEST(Areas, SeedStepsRunOncePerFolderInListOrderAndALaterAreaStillSeeds) {
    test::TempDir dir;
    store::SqliteDatabase db(dir.path() / "s.db");
    outbox::Outbox outbox(dir.path() / "outbox");
    const std::string password = "pw";
    const app::SeedContext context{db, password, outbox};
    std::vector<std::string> calls;
    const auto area = [&calls](const std::string& name) {
        app::Area a;
        a.name = name;
        a.seed = [&calls, name](const app::SeedContext& c) {
            calls.push_back(name);
            c.db.execute("INSERT INTO seeded (area) VALUES (?)", {name});
        };
        return a;
    };
    db.run_script("CREATE TABLE seeded (area TEXT PRIMARY KEY);");

    std::vector<app::Area> areas{
        area("first"), app::Area{"routes-only", {}, {}, [](http::Router&, Services&) {}, {}}, area("second")};
    EXPECT_EQ(app::run_seed_steps(areas, context), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(app::run_seed_steps(areas, context), std::vector<std::string>{});

    // A step that fails is rolled back and not recorded, so the next start tries it again.
    app::Area failing;
    failing.name = "failing";
    failing.seed = [](const app::SeedContext& c) {
        c.db.execute("INSERT INTO seeded (area) VALUES ('failing')");
        throw std::runtime_error("half-way");
    };
    areas.insert(areas.begin() + 1, failing);
    EXPECT_THROW(app::run_seed_steps(areas, context), std::runtime_error);
    EXPECT_FALSE(db.query_one("SELECT 1 FROM seeded WHERE area = 'failing'"));

    areas.erase(areas.begin() + 1);
    areas.push_back(area("third"));
    EXPECT_EQ(app::run_seed_steps(areas, context), (std::vector<std::string>{"third"}));
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "third"}));
}

TEST(Areas, TheDemoSeedMakesTheSameCompaniesOnceEvenInAFolderSeededBeforeStepsWereRecorded) {
    RealAreas real;
    store::SqliteDatabase db(real.dir.path() / "velmo.db");
    outbox::Outbox outbox(real.dir.path() / "outbox");
    store::migrate(db, app::all_migrations(real.areas));
    const std::string password = "velmo-demo";
    const app::SeedContext context{db, password, outbox};
    // Seeds in the order of the areas; one line per area that seeds.
    const std::vector<std::string> seed_steps{
        "accounts",
        "signin",
        "objects",
        "org",
        "workcal",
        "shifts",
        "maintenance",
        "inspections",
        "maintenance_records",
        "tickets",
        "warehouse",
        "trips",
        "call_recordings",
        "team",
        "registration",
        "notifications",
    };
    EXPECT_EQ(app::run_seed_steps(real.areas, context), seed_steps);

    const auto companies = db.query("SELECT id, name, time_zone FROM companies ORDER BY id");
    ASSERT_EQ(companies.size(), 2U);
    EXPECT_EQ(companies[0].text(0), "demo");
    EXPECT_EQ(companies[0].text(1), "ООО «Лифт-Сервис Юг»");
    EXPECT_EQ(companies[1].text(0), "podem");
    EXPECT_EQ(companies[1].text(1), "ООО «Подъем»");
    for (const auto& row : companies) EXPECT_EQ(row.text(2), "Europe/Moscow");
    const auto people = db.query_one("SELECT count(*) FROM users")->integer(0);
    EXPECT_EQ(people, 12);

    // Folders of earlier builds hold the demo data but no record of the steps: nothing is made twice.
    db.execute("DELETE FROM seed_steps");
    EXPECT_EQ(app::run_seed_steps(real.areas, context), seed_steps);
    EXPECT_EQ(db.query_one("SELECT count(*) FROM users")->integer(0), people);
    EXPECT_EQ(db.query_one("SELECT count(*) FROM staff_operators")->integer(0), 1);
}

// The network layer hands upgraded connections over through its own interface and includes no area.
TEST(Areas, HttpIncludesNoDomainArea) {
    const std::regex include(R"re(#include\s+"([a-z_]+)/)re");
    std::size_t files = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(VELMO_SERVER_SRC) / "http")) {
        ++files;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            std::smatch m;
            if (!std::regex_search(line, m, include)) continue;
            const std::string folder = m[1];
            EXPECT_TRUE(folder == "http" || folder == "common" || folder == "store")
                << entry.path().filename() << " includes " << line;
        }
    }
    EXPECT_GT(files, 10U);
}
