#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

#include "store/database.h"

struct sqlite3;
struct sqlite3_stmt;

namespace velmo::store {

// SQLite in WAL mode; statements are prepared once and kept by their text.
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

  private:
    sqlite3_stmt* prepared(std::string_view sql);

    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace velmo::store
