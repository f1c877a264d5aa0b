#include "files/upload_sessions.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "common/clock.h"
#include "common/crypto.h"

namespace velmo::files {

namespace {

// Expired sessions are remembered this long, so that late calls learn "expired" rather than "unknown".
constexpr std::int64_t kForgetAfterSeconds = std::int64_t{7} * 24 * 3600;

constexpr const char* kColumns =
    "id, company_id, user_id, context, name, content_type, size, chunk_size, status, file_key, expires_at";

UploadSession from_row(const store::Row& row) {
    return {row.text(0),    row.text(1),    row.integer(2), row.text(3), row.text(4), row.text(5),
            row.integer(6), row.integer(7), row.text(8),    row.text(9), row.text(10)};
}

void write_durably(const std::filesystem::path& path, std::string_view data) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create an upload part");
    std::size_t written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n <= 0) {
            ::close(fd);
            throw std::runtime_error("cannot write an upload part");
        }
        written += static_cast<std::size_t>(n);
    }
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced) throw std::runtime_error("cannot write an upload part");
}

void remove_folder(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

}  // namespace

std::int64_t UploadSession::part_count() const {
    if (size <= 0) return 1;
    return (size + chunk_size - 1) / chunk_size;
}

std::int64_t UploadSession::part_size(std::int64_t n) const {
    if (n < 1 || n > part_count()) return -1;
    return n < part_count() ? chunk_size : size - (part_count() - 1) * chunk_size;
}

UploadSessions::UploadSessions(std::filesystem::path root, store::Database& db, FileStore& files,
                               std::int64_t ttl_seconds)
    : root_(std::move(root)), db_(db), files_(files), ttl_(ttl_seconds) {
    std::filesystem::create_directories(root_);
    // A completion cut short by a stop is started again by the client; its parts are still there.
    db_.execute("UPDATE upload_sessions SET status = 'uploading' WHERE status = 'assembling'");
    // Folders without a live session are left over from a stop in the middle of a removal.
    for (const auto& entry : std::filesystem::directory_iterator(root_)) {
        const auto id = entry.path().filename().string();
        const auto row =
            db_.query_one("SELECT 1 FROM upload_sessions WHERE id = ? AND status = 'uploading'", {id});
        if (!row) remove_folder(entry.path());
    }
    prune();
}

std::filesystem::path UploadSessions::folder(const std::string& id) const { return root_ / id; }

UploadSession UploadSessions::create(const std::string& company_id, std::int64_t user_id,
                                     const NewSession& fresh) {
    UploadSession session{random_token(18),       company_id, user_id,          fresh.context, fresh.name,
                          fresh.content_type,     fresh.size, fresh.chunk_size, "uploading",   "",
                          iso_after_seconds(ttl_)};
    db_.execute(
        "INSERT INTO upload_sessions (id, company_id, user_id, context, name, content_type, size, "
        "chunk_size, "
        "status, created_at, expires_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'uploading', ?, ?)",
        {session.id, company_id, user_id, session.context, session.name, session.content_type, session.size,
         session.chunk_size, now_iso(), session.expires_at});
    return session;
}

std::optional<UploadSession> UploadSessions::find(const std::string& company_id, std::int64_t user_id,
                                                  const std::string& id) {
    const auto row =
        db_.query_one(std::string("SELECT ") + kColumns +
                          " FROM upload_sessions WHERE id = ? AND company_id = ? AND user_id = ?",
                      {id, company_id, user_id});
    if (!row) return std::nullopt;
    UploadSession session = from_row(*row);
    if (session.status != "expired" && session.status != "assembling" && session.expires_at < now_iso()) {
        prune();
        session.status = "expired";
    }
    return session;
}

std::vector<StoredPart> UploadSessions::parts(const UploadSession& session) {
    std::vector<StoredPart> list;
    for (const auto& row :
         db_.query("SELECT part_number, size FROM upload_parts WHERE session_id = ? ORDER BY part_number",
                   {session.id})) {
        list.push_back({row.integer(0), row.integer(1)});
    }
    return list;
}

bool UploadSessions::put_part(const UploadSession& session, std::int64_t number, std::string_view data) {
    const auto dir = folder(session.id);
    std::filesystem::create_directories(dir);
    const auto path = dir / std::to_string(number);
    // Written aside and renamed, so a completion running meanwhile reads the old part or the new one.
    const auto temp = dir / ("." + std::to_string(number) + "." + random_token(8));
    try {
        write_durably(temp, data);
        std::filesystem::rename(temp, path);
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        throw;
    }
    {
        auto tx = db_.transaction();
        const auto alive =
            db_.execute("UPDATE upload_sessions SET expires_at = ? WHERE id = ? AND status = 'uploading'",
                        {iso_after_seconds(ttl_), session.id});
        if (alive > 0) {
            db_.execute(
                "INSERT OR REPLACE INTO upload_parts (session_id, part_number, size) VALUES (?, ?, ?)",
                {session.id, number, static_cast<std::int64_t>(data.size())});
            tx.commit();
            return true;
        }
    }
    // The session was completed, expired or removed meanwhile; a running completion keeps its folder.
    const auto row = db_.query_one("SELECT status FROM upload_sessions WHERE id = ?", {session.id});
    if (!row || row->text(0) != "assembling") remove_folder(dir);
    return false;
}

std::optional<Completion> UploadSessions::complete(const UploadSession& session) {
    if (db_.execute("UPDATE upload_sessions SET status = 'assembling' WHERE id = ? AND status = 'uploading'",
                    {session.id}) == 0) {
        return std::nullopt;
    }
    try {
        const auto dir = folder(session.id);
        const auto held = parts(session);
        Completion outcome;
        if (!held.empty() && !std::filesystem::exists(dir)) {
            // The parts the session counts on are gone: a new session is the only way on.
            outcome.missing = {-1};
            auto tx = db_.transaction();
            db_.execute("DELETE FROM upload_parts WHERE session_id = ?", {session.id});
            db_.execute("UPDATE upload_sessions SET status = 'expired' WHERE id = ?", {session.id});
            tx.commit();
            return outcome;
        }
        std::vector<std::filesystem::path> paths;
        for (std::int64_t n = 1; n <= session.part_count(); ++n) {
            const auto path = dir / std::to_string(n);
            std::error_code ec;
            const auto on_disk = std::filesystem::file_size(path, ec);
            const bool counted = std::any_of(held.begin(), held.end(), [&](const StoredPart& p) {
                return p.number == n && p.size == session.part_size(n);
            });
            if (!counted || ec || static_cast<std::int64_t>(on_disk) != session.part_size(n)) {
                outcome.missing.push_back(n);
            }
            paths.push_back(path);
        }
        if (!outcome.missing.empty()) {
            auto tx = db_.transaction();
            for (const auto n : outcome.missing) {
                db_.execute("DELETE FROM upload_parts WHERE session_id = ? AND part_number = ?",
                            {session.id, n});
            }
            db_.execute("UPDATE upload_sessions SET status = 'uploading' WHERE id = ?", {session.id});
            tx.commit();
            return outcome;
        }
        outcome.file = files_.save_joined(session.company_id, session.user_id, session.context, session.name,
                                          session.content_type, paths);
        {
            auto tx = db_.transaction();
            db_.execute("DELETE FROM upload_parts WHERE session_id = ?", {session.id});
            db_.execute(
                "UPDATE upload_sessions SET status = 'completed', file_key = ?, expires_at = ? WHERE id = ?",
                {outcome.file->key, iso_after_seconds(ttl_), session.id});
            tx.commit();
        }
        remove_folder(dir);
        return outcome;
    } catch (...) {
        db_.execute("UPDATE upload_sessions SET status = 'uploading' WHERE id = ? AND status = 'assembling'",
                    {session.id});
        throw;
    }
}

void UploadSessions::remove(const UploadSession& session) {
    db_.execute("DELETE FROM upload_sessions WHERE id = ?", {session.id});
    remove_folder(folder(session.id));
}

void UploadSessions::prune() {
    const auto now = now_iso();
    for (const auto& row : db_.query(
             "SELECT id FROM upload_sessions WHERE status IN ('uploading', 'completed') AND expires_at < ?",
             {now})) {
        const auto id = row.text(0);
        auto tx = db_.transaction();
        // A completion may have started since the query; that session is left to it.
        if (db_.execute(
                "UPDATE upload_sessions SET status = 'expired' WHERE id = ? AND status != 'assembling'",
                {id}) == 0) {
            continue;
        }
        db_.execute("DELETE FROM upload_parts WHERE session_id = ?", {id});
        tx.commit();
        remove_folder(folder(id));
    }
    db_.execute("DELETE FROM upload_sessions WHERE status = 'expired' AND expires_at < ?",
                {iso_after_seconds(-kForgetAfterSeconds)});
}

}  // namespace velmo::files
