#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

namespace velmo::store {

// A bound parameter or a column value.
using Value = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

class Row {
  public:
    explicit Row(std::vector<Value> values) : values_(std::move(values)) {}

    bool is_null(std::size_t column) const;
    std::int64_t integer(std::size_t column) const;  // 0 for null
    double real(std::size_t column) const;
    std::string text(std::size_t column) const;  // "" for null
    std::optional<std::string> optional_text(std::size_t column) const;
    bool flag(std::size_t column) const { return integer(column) != 0; }

  private:
    std::vector<Value> values_;
};

// The storage interface: SQL text with bound values only (never values spliced into the text), so
// outside input cannot change what a statement does. Writes go through one connection, used by one
// thread at a time; a transaction holds it until it ends. A plain SELECT outside a transaction of its
// own thread may be answered by a reader connection instead, so that reads don't queue behind writes.
class Database {
  public:
    virtual ~Database() = default;

    std::vector<Row> query(std::string_view sql, const std::vector<Value>& params = {});
    std::optional<Row> query_one(std::string_view sql, const std::vector<Value>& params = {});
    // Runs a statement; returns the number of changed rows.
    std::int64_t execute(std::string_view sql, const std::vector<Value>& params = {});
    std::int64_t last_insert_id();

    // Fixed schema text (migrations); never built from input.
    void run_script(std::string_view sql);

    class Transaction {
      public:
        explicit Transaction(Database& db);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void commit();

      private:
        Database& db_;
        std::unique_lock<std::recursive_mutex> lock_;
        int depth_;
        bool done_ = false;
    };
    // Writes that must stay together: BEGIN IMMEDIATE … COMMIT, rolled back when not committed. A
    // transaction opened inside another becomes a savepoint of it.
    Transaction transaction() { return Transaction(*this); }

  protected:
    virtual std::vector<Row> do_query(std::string_view sql, const std::vector<Value>& params,
                                      std::int64_t* changes) = 0;
    virtual std::int64_t do_last_insert_id() = 0;
    virtual void do_script(std::string_view sql) = 0;
    // A read-only statement on a connection of its own; nullopt when there is none to use.
    virtual std::optional<std::vector<Row>> do_read(std::string_view /*sql*/,
                                                    const std::vector<Value>& /*params*/) {
        return std::nullopt;
    }

  private:
    std::recursive_mutex mutex_;
    int depth_ = 0;  // open transactions, guarded by mutex_
    // The thread inside a transaction: its reads must see its own uncommitted writes.
    std::atomic<std::thread::id> tx_owner_{};
};

}  // namespace velmo::store
