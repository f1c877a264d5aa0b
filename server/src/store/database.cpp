/*
 * Implements what the storage interface does regardless of the backend: conversion of column
 * values, the choice between the writer and a reader connection, and transactions. The virtual do_
 * functions run the SQL, and mutex_ is held around those that use the writer. The mutex is
 * recursive, so a thread inside a transaction can go on calling query() and execute(), while other
 * threads' writes wait until the outermost Transaction object is destroyed.
 */
#include "store/database.h"

namespace velmo::store {

bool Row::is_null(std::size_t column) const {
    return std::holds_alternative<std::nullptr_t>(values_.at(column));
}

std::int64_t Row::integer(std::size_t column) const {
    const Value& v = values_.at(column);
    if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
    if (const auto* d = std::get_if<double>(&v)) return static_cast<std::int64_t>(*d);
    // Text is parsed with stoll, which throws when no number can be read from it.
    if (const auto* s = std::get_if<std::string>(&v)) return std::stoll(*s);
    return 0;
}

double Row::real(std::size_t column) const {
    const Value& v = values_.at(column);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    if (const auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    return 0;
}

std::string Row::text(std::size_t column) const {
    const Value& v = values_.at(column);
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&v)) return std::to_string(*d);
    return {};
}

std::optional<std::string> Row::optional_text(std::size_t column) const {
    if (is_null(column)) return std::nullopt;
    return text(column);
}

namespace {

// A statement that can only read: one SELECT (a WITH … could end in a write). Such a SELECT may run on
// a reader, so the writer's own state (changes(), last_insert_rowid()) is read through execute()'s count
// and last_insert_id() instead.
bool plain_select(std::string_view sql) {
    const auto start = sql.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos || sql.size() - start < 6) return false;
    for (std::size_t i = 0; i < 6; ++i) {
        const char c = sql[start + i];
        // Clearing bit 0x20 folds lower case to upper, so "select" passes as well.
        if ((c & ~0x20) != "SELECT"[i]) return false;
    }
    // A semicolon anywhere, even inside a literal, sends the statement to the writer.
    return sql.find(';') == std::string_view::npos;
}

}  // namespace

std::vector<Row> Database::query(std::string_view sql, const std::vector<Value>& params) {
    // Between transactions tx_owner_ equals no running thread's id, so this test passes for every
    // thread. The thread inside a transaction stays on the writer, where its uncommitted rows are
    // visible.
    if (tx_owner_.load() != std::this_thread::get_id() && plain_select(sql)) {
        if (auto rows = do_read(sql, params)) return std::move(*rows);
    }
    const std::lock_guard lock(mutex_);
    return do_query(sql, params, nullptr);
}

std::optional<Row> Database::query_one(std::string_view sql, const std::vector<Value>& params) {
    auto rows = query(sql, params);
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

std::int64_t Database::execute(std::string_view sql, const std::vector<Value>& params) {
    const std::lock_guard lock(mutex_);
    std::int64_t changes = 0;
    do_query(sql, params, &changes);
    return changes;
}

std::int64_t Database::last_insert_id() {
    const std::lock_guard lock(mutex_);
    return do_last_insert_id();
}

void Database::run_script(std::string_view sql) {
    const std::lock_guard lock(mutex_);
    do_script(sql);
}

// Locks before reading depth_, as members initialise in declaration order. Depth 0 opens the real
// transaction; nested ones become sp1, sp2 and so on.
Database::Transaction::Transaction(Database& db) : db_(db), lock_(db.mutex_), depth_(db.depth_) {
    db_.do_script(depth_ == 0 ? std::string("BEGIN IMMEDIATE") : "SAVEPOINT sp" + std::to_string(depth_));
    ++db_.depth_;
    if (depth_ == 0) db_.tx_owner_ = std::this_thread::get_id();
}

Database::Transaction::~Transaction() {
    if (done_) return;
    --db_.depth_;
    if (depth_ == 0) db_.tx_owner_ = std::thread::id();
    try {
        // ROLLBACK TO undoes the work but leaves the savepoint open, hence the RELEASE.
        db_.do_script(depth_ == 0 ? std::string("ROLLBACK")
                                  : "ROLLBACK TO sp" + std::to_string(depth_) + "; RELEASE sp" +
                                        std::to_string(depth_));
    } catch (...) {  // NOLINT(bugprone-empty-catch): nothing more to undo
    }
}

void Database::Transaction::commit() {
    // Runs first: if it throws, done_ stays false and the destructor still rolls back and lowers
    // depth_ exactly once.
    db_.do_script(depth_ == 0 ? std::string("COMMIT") : "RELEASE sp" + std::to_string(depth_));
    --db_.depth_;
    if (depth_ == 0) db_.tx_owner_ = std::thread::id();
    done_ = true;
}

}  // namespace velmo::store
