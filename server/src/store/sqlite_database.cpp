/*
 * Runs SQL through the SQLite C API and hands results back as rows of typed values. Queries,
 * scripts and insert ids go to the one writer connection, while do_read borrows a read-only
 * connection from the pool and returns it afterwards. Both paths share SqliteConnection::run,
 * which finds or prepares the statement, binds, steps to the end and resets it on the way out.
 * Errors leave as exceptions. The writer takes no lock here, so its callers must take turns.
 */
#include "store/sqlite_database.h"

#include <sqlite3.h>

#include <stdexcept>

namespace velmo::store {

namespace {

// SQLite keeps only the latest error of a connection, so call this before anything else touches
// the handle. The text is copied into the exception before unwinding resets the statement.
[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    throw std::runtime_error(what + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}

// Resets a statement and clears its bindings whatever happens to the step.
struct StatementReset {
    sqlite3_stmt* stmt;
    ~StatementReset() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

}  // namespace

SqliteConnection::SqliteConnection(const std::filesystem::path& file, bool read_only) {
    // NOMUTEX switches off SQLite's own locking of the connection, which is why two threads must
    // not use one at the same time. Without the CREATE flag a read-only open fails when the file
    // does not exist.
    const int flags =
        (read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the message and has to be
        // closed. The message is copied first because closing frees it.
        const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw std::runtime_error("cannot open " + file.string() + ": " + message);
    }
    // A statement that meets another connection's lock waits up to 5000 ms before it fails as
    // busy.
    sqlite3_busy_timeout(db_, 5000);
    // Whole-table reads (a full ticket sync, list pages) would otherwise go through pread on every page
    // past the default 2 MB cache: map the file and keep a larger cache of what is not mapped.
    script(
        "PRAGMA mmap_size = 268435456;"
        "PRAGMA cache_size = -16384;");
    // WAL mode is recorded in the database file, so readers find it already set. Foreign key
    // checks are a setting of each connection and are switched on in both branches. With WAL,
    // synchronous NORMAL may lose the last commits in a power cut but does not corrupt the file.
    if (read_only) {
        script("PRAGMA foreign_keys = ON;");
    } else {
        script(
            "PRAGMA journal_mode = WAL;"
            "PRAGMA synchronous = NORMAL;"
            "PRAGMA foreign_keys = ON;");
    }
}

SqliteConnection::~SqliteConnection() {
    // Statements go first: sqlite3_close refuses to close a connection that still has unfinalized
    // ones.
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
}

// The cache matches the exact text and keeps each statement until the connection closes. Pass
// values as parameters, since SQL with values written into it would add an entry for every new
// value.
sqlite3_stmt* SqliteConnection::prepared(std::string_view sql) {
    const std::string key(sql);
    if (const auto it = statements_.find(key); it != statements_.end()) return it->second;
    sqlite3_stmt* stmt = nullptr;
    // Only the first statement of the text is compiled, as no tail pointer is passed; several
    // statements at once belong in script.
    if (sqlite3_prepare_v3(db_, key.c_str(), static_cast<int>(key.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                           nullptr) != SQLITE_OK) {
        fail(db_, "prepare failed");
    }
    statements_.emplace(key, stmt);
    return stmt;
}

std::vector<Row> SqliteConnection::run(std::string_view sql, const std::vector<Value>& params,
                                       std::int64_t* changes) {
    sqlite3_stmt* stmt = prepared(sql);
    // Set up before binding so that a throw also leaves the cached statement ready for its next
    // use. A SELECT left unreset would keep its read transaction open.
    const StatementReset reset{stmt};
    // SQLite treats an unbound parameter as NULL without an error, so a short list has to be
    // caught here.
    if (static_cast<int>(params.size()) != sqlite3_bind_parameter_count(stmt)) {
        throw std::logic_error("wrong number of parameters for: " + std::string(sql));
    }
    for (size_t i = 0; i < params.size(); ++i) {
        // SQLite numbers parameters from 1, so params[0] goes to index 1.
        const int index = static_cast<int>(i) + 1;
        const Value& value = params[i];
        int rc = SQLITE_OK;
        if (const auto* n = std::get_if<std::int64_t>(&value)) {
            rc = sqlite3_bind_int64(stmt, index, *n);
        } else if (const auto* d = std::get_if<double>(&value)) {
            rc = sqlite3_bind_double(stmt, index, *d);
        } else if (const auto* s = std::get_if<std::string>(&value)) {
            // TRANSIENT makes SQLite take its own copy of the text.
            rc = sqlite3_bind_text64(stmt, index, s->data(), s->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        } else {
            rc = sqlite3_bind_null(stmt, index);
        }
        if (rc != SQLITE_OK) fail(db_, "bind failed");
    }
    std::vector<Row> rows;
    while (true) {
        // A statement that yields no rows is done at the first step, and the result stays empty.
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) fail(db_, "statement failed");
        // Counted after the step: a schema change makes the step prepare the statement again.
        const int columns = sqlite3_column_count(stmt);
        std::vector<Value> values;
        values.reserve(columns);
        for (int c = 0; c < columns; ++c) {
            // The type is asked for each cell, because one SQLite column may hold values of
            // different types.
            switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER:
                    values.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(stmt, c)));
                    break;
                case SQLITE_FLOAT:
                    values.emplace_back(sqlite3_column_double(stmt, c));
                    break;
                case SQLITE_NULL:
                    values.emplace_back(nullptr);
                    break;
                default: {
                    // Text and blobs both end up as strings. An empty blob comes back as a null
                    // pointer, hence the substitute.
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_blob(stmt, c));
                    values.emplace_back(std::string(text ? text : "", sqlite3_column_bytes(stmt, c)));
                }
            }
        }
        rows.emplace_back(std::move(values));
    }
    // A SELECT does not reset this counter, so after one it still shows the previous write on this
    // connection.
    if (changes) *changes = sqlite3_changes64(db_);
    return rows;
}

std::int64_t SqliteConnection::last_insert_id() { return sqlite3_last_insert_rowid(db_); }

// Runs the statements in order and stops at the first error. Those before it stay in effect unless
// a surrounding transaction is rolled back.
void SqliteConnection::script(std::string_view sql) {
    const std::string text(sql);
    char* error = nullptr;
    if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("script failed: " + message);
    }
}

SqliteDatabase::SqliteDatabase(const std::filesystem::path& file) : file_(file), writer_(file, false) {}

SqliteDatabase::~SqliteDatabase() = default;

std::vector<Row> SqliteDatabase::do_query(std::string_view sql, const std::vector<Value>& params,
                                          std::int64_t* changes) {
    return writer_.run(sql, params, changes);
}

std::int64_t SqliteDatabase::do_last_insert_id() { return writer_.last_insert_id(); }

void SqliteDatabase::do_script(std::string_view sql) { writer_.script(sql); }

// The lock covers only taking and returning a reader, so the queries themselves run in parallel. A
// reader sees committed data, not what the writer's open transaction has changed. If run throws,
// the reader is closed instead of going back to the pool.
std::optional<std::vector<Row>> SqliteDatabase::do_read(std::string_view sql,
                                                        const std::vector<Value>& params) {
    std::unique_ptr<SqliteConnection> reader;
    {
        const std::lock_guard lock(readers_mutex_);
        if (!idle_readers_.empty()) {
            reader = std::move(idle_readers_.back());
            idle_readers_.pop_back();
        }
    }
    // As many readers as reads ever ran at once: a handful for the server's threads.
    if (!reader) reader = std::make_unique<SqliteConnection>(file_, true);
    auto rows = reader->run(sql, params, nullptr);
    const std::lock_guard lock(readers_mutex_);
    idle_readers_.push_back(std::move(reader));
    return rows;
}

}  // namespace velmo::store
