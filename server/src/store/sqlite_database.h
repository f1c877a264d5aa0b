#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/database.h"

struct sqlite3;
struct sqlite3_stmt;

namespace velmo::store {

// One SQLite connection with its prepared statements, kept by their text. Used by one thread at a time.
class SqliteConnection {
  public:
    SqliteConnection(const std::filesystem::path& file, bool read_only);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    std::vector<Row> run(std::string_view sql, const std::vector<Value>& params, std::int64_t* changes);
    std::int64_t last_insert_id();
    void script(std::string_view sql);

  private:
    sqlite3_stmt* prepared(std::string_view sql);

    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

// SQLite in WAL mode: one connection writes; plain reads take a read-only connection of a small pool,
// since WAL readers don't wait for the writer.
class SqliteDatabase final : public Database {
  public:
    explicit SqliteDatabase(const std::filesystem::path& file);
    ~SqliteDatabase() override;
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  protected:
    std::vector<Row> do_query(std::string_view sql, const std::vector<Value>& params,
                              std::int64_t* changes) override;
    std::int64_t do_last_insert_id() override;
    void do_script(std::string_view sql) override;
    std::optional<std::vector<Row>> do_read(std::string_view sql, const std::vector<Value>& params) override;

  private:
    const std::filesystem::path file_;
    SqliteConnection writer_;
    std::mutex readers_mutex_;
    std::vector<std::unique_ptr<SqliteConnection>> idle_readers_;  // guarded by readers_mutex_
};

}  // namespace velmo::store
