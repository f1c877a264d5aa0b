// The storage: reads beside an open transaction, and a transaction's reads of its own writes.
#include <gtest/gtest.h>

#include <future>

#include "store/sqlite_database.h"
#include "support/server_process.h"

using namespace std::chrono_literals;

namespace {

TEST(SqliteDatabaseTest, ReadsDontWaitForAnotherThreadsTransactionNorSeeItsWritesBeforeTheCommit) {
    velmo::test::TempDir dir;
    velmo::store::SqliteDatabase db(dir.path() / "store.db");
    db.run_script("CREATE TABLE things (id INTEGER PRIMARY KEY, name TEXT NOT NULL);");
    db.execute("INSERT INTO things (name) VALUES (?)", {std::string("committed")});
    const auto names = [&db] {
        std::vector<std::string> out;
        for (const auto& row : db.query("SELECT name FROM things ORDER BY id")) out.push_back(row.text(0));
        return out;
    };

    std::promise<void> written;
    std::promise<void> release;
    auto writer = std::async(std::launch::async, [&] {
        auto tx = db.transaction();
        db.execute("INSERT INTO things (name) VALUES (?)", {std::string("pending")});
        // The transaction's own reads see what it wrote, though nothing is committed yet.
        auto own = names();
        written.set_value();
        release.get_future().wait();
        tx.commit();
        return own;
    });
    written.get_future().wait();

    // Another thread reads at once, and only what was committed.
    auto reader = std::async(std::launch::async, names);
    ASSERT_EQ(reader.wait_for(5s), std::future_status::ready) << "the read waited for the transaction";
    EXPECT_EQ(reader.get(), (std::vector<std::string>{"committed"}));
    // A count through query_one and a lower-case select take the same way.
    EXPECT_EQ(db.query_one("  select count(*) from things")->integer(0), 1);

    release.set_value();
    EXPECT_EQ(writer.get(), (std::vector<std::string>{"committed", "pending"}));
    EXPECT_EQ(names(), (std::vector<std::string>{"committed", "pending"}));
}

TEST(SqliteDatabaseTest, ReturningWritesAndRolledBackTransactionsStayOnTheWriter) {
    velmo::test::TempDir dir;
    velmo::store::SqliteDatabase db(dir.path() / "store.db");
    db.run_script("CREATE TABLE things (id INTEGER PRIMARY KEY, name TEXT NOT NULL);");
    EXPECT_EQ(db.query_one("INSERT INTO things (name) VALUES ('a') RETURNING id")->integer(0), 1);
    {
        auto tx = db.transaction();
        db.execute("INSERT INTO things (name) VALUES ('b')");
        EXPECT_EQ(db.query_one("SELECT count(*) FROM things")->integer(0), 2);
    }  // rolled back
    EXPECT_EQ(db.query_one("SELECT count(*) FROM things")->integer(0), 1);
    // A schema change after a reader prepared its statement: the same text now has another column.
    EXPECT_THROW(db.query_one("SELECT * FROM things")->text(2), std::out_of_range);
    db.run_script("ALTER TABLE things ADD COLUMN note TEXT;");
    db.execute("UPDATE things SET note = 'n'");
    EXPECT_EQ(db.query_one("SELECT * FROM things")->text(2), "n");
}

}  // namespace
