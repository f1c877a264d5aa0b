/*
 * Receives large uploads in numbered parts, each written at its own offset into one file per
 * session, while database rows record the session's status and the parts stored. A session goes
 * from uploading to assembling to completed; it falls back to uploading when parts are missing or
 * completion throws, and can end as expired. Completion and removal shut writers out before they
 * touch the file, and part writers take the file lock to recreate it or to record a part. Startup
 * puts interrupted sessions and leftover files in order before any of this runs.
 */
#include "files/upload_sessions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <utility>

#include "common/clock.h"
#include "common/crypto.h"
#include "files/durable_io.h"

namespace velmo::files {

namespace {

// Expired sessions are remembered this long, so that late calls learn "expired" rather than "unknown".
constexpr std::int64_t kForgetAfterSeconds = std::int64_t{7} * 24 * 3600;

// The order is shared with `from_row`, which reads by index and fills UploadSession by position; a
// column added or moved here must change there too.
constexpr const char* kColumns =
    "id, company_id, user_id, context, name, content_type, size, chunk_size, status, file_key, expires_at";

UploadSession from_row(const store::Row& row) {
    return {row.text(0),    row.text(1),    row.integer(2), row.text(3), row.text(4), row.text(5),
            row.integer(6), row.integer(7), row.text(8),    row.text(9), row.text(10)};
}

// The startup scan deletes files without this suffix, so changing it discards the uploads in
// progress.
constexpr const char* kFileSuffix = ".upload";

// A file descriptor closed on every way out.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    // The swap hands the old descriptor to `other`, which closes it when destroyed; for a
    // temporary that is the end of the statement.
    Fd& operator=(Fd&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

  private:
    int fd_;
};

// A new session file as large as the upload; the space is reserved where the disk can, so parts
// written in any order land in one piece and a full disk shows before the first part.
Fd create_session_file(const std::filesystem::path& path, std::int64_t size) {
    // O_EXCL turns an existing file into an error, so a session never starts on bytes left by
    // another.
    Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd) throw std::runtime_error("cannot create an upload file");
    // An empty upload needs no sizing, and fallocate refuses a length of zero.
    bool sized = size == 0;
#ifdef __linux__
    sized = sized || ::fallocate(fd.get(), 0, 0, static_cast<off_t>(size)) == 0;
#endif
    if (!sized && ::ftruncate(fd.get(), static_cast<off_t>(size)) != 0) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        throw std::runtime_error("cannot size an upload file");
    }
    sync_folder(path.parent_path());
    return fd;
}

// Whether `path` still names the file open as `fd`.
bool still_named(int fd, const std::filesystem::path& path) {
    struct stat open_file {};
    struct stat named {};
    // An inode number is not reused while a descriptor holds the file open, so a file removed and
    // created again under the same name compares as different. A failed stat, as for a missing
    // path, counts as no longer named.
    return ::fstat(fd, &open_file) == 0 && ::stat(path.c_str(), &named) == 0 &&
           open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

// Keeps writers out of a session's file while it is moved or removed.
class ClosedForWriters {
  public:
    // Blocks until the running writers have left, so it must not be built by a thread that holds a
    // Writer of the same session. The destructor lets writers in again on exceptions too.
    ClosedForWriters(SessionWriters& writers, std::string id) : writers_(writers), id_(std::move(id)) {
        writers_.close(id_);
    }
    ClosedForWriters(const ClosedForWriters&) = delete;
    ClosedForWriters& operator=(const ClosedForWriters&) = delete;
    ~ClosedForWriters() { writers_.open(id_); }

  private:
    SessionWriters& writers_;
    std::string id_;
};

}  // namespace

std::int64_t UploadSession::part_count() const {
    // An empty upload still has one part, of size zero.
    if (size <= 0) return 1;
    // Rounds up: 10 bytes in chunks of 4 give (10 + 3) / 4 = 3 parts. `chunk_size` must be above
    // zero.
    return (size + chunk_size - 1) / chunk_size;
}

std::int64_t UploadSession::part_size(std::int64_t n) const {
    if (n < 1 || n > part_count()) return -1;
    // Every part but the last is a full chunk; with 10 bytes in chunks of 4 the third holds 10 - 2
    // * 4 = 2. Numbers outside 1 to 3 give -1 above.
    return n < part_count() ? chunk_size : size - (part_count() - 1) * chunk_size;
}

UploadSessions::UploadSessions(std::filesystem::path root, store::Database& db, FileStore& files,
                               std::int64_t ttl_seconds)
    : root_(std::move(root)), db_(db), files_(files), ttl_(ttl_seconds) {
    std::filesystem::create_directories(root_);
    // A completion cut short by a stop is started again by the client; its parts are still there.
    db_.execute("UPDATE upload_sessions SET status = 'uploading' WHERE status = 'assembling'");
    // Parts are not synced one by one: what a crash of the machine took shows when they are checked.
    db_.execute("UPDATE upload_parts SET checked = 0");
    // Anything but the file of a live session is left over from a stop in the middle of a removal.
    for (const auto& entry : std::filesystem::directory_iterator(root_)) {
        const auto& path = entry.path();
        // Interrupted completions were set back to uploading above, so their files count as live;
        // scanning before that update would delete them. The root must belong to this class alone,
        // since any other file or folder in it is removed.
        const bool live = entry.is_regular_file() && path.extension() == kFileSuffix &&
                          db_.query_one("SELECT 1 FROM upload_sessions WHERE id = ? AND status = 'uploading'",
                                        {path.stem().string()});
        if (!live) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    }
    prune();
}

std::filesystem::path UploadSessions::file_of(const std::string& id) const {
    return root_ / (id + kFileSuffix);
}

void UploadSessions::remove_file(const std::string& id) {
    // Waits for running writers, so no part is being written into the file when its name goes.
    // Callers must not hold a transaction those writers need.
    ClosedForWriters closed(writers_, id);
    std::error_code ignored;
    std::filesystem::remove(file_of(id), ignored);
}

UploadSession UploadSessions::create(const std::string& company_id, std::int64_t user_id,
                                     const NewSession& fresh) {
    UploadSession session{random_token(18),       company_id, user_id,          fresh.context, fresh.name,
                          fresh.content_type,     fresh.size, fresh.chunk_size, "uploading",   "",
                          iso_after_seconds(ttl_)};
    // The file comes before the row, so a row is never recorded without its file having been made.
    // A stop between the two leaves a file with no row, which the next startup scan removes.
    create_session_file(file_of(session.id), session.size);
    try {
        db_.execute(
            "INSERT INTO upload_sessions (id, company_id, user_id, context, name, content_type, size, "
            "chunk_size, "
            "status, created_at, expires_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'uploading', ?, ?)",
            {session.id, company_id, user_id, session.context, session.name, session.content_type,
             session.size, session.chunk_size, now_iso(), session.expires_at});
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(file_of(session.id), ignored);
        throw;
    }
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
    // The times are compared as text, which relies on both having the same fixed-width ISO form. A
    // session being assembled is left to its completion, however late it is.
    if (session.status != "expired" && session.status != "assembling" && session.expires_at < now_iso()) {
        prune();
        // The row was read before the prune, so the copy being returned is brought in line by
        // hand.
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

// Writes one part and records it; false means the session does not take parts now. `number` and
// the length of `data` are used unchecked, so the caller must keep them to what `part_count` and
// `part_size` allow.
bool UploadSessions::put_part(const UploadSession& session, std::int64_t number, std::string_view data) {
    const auto writer = writers_.enter(session.id, number);
    if (!writer) return false;
    // `session` is a snapshot from before the wait in `enter`; a completion, removal or expiry may
    // have come and gone since, so the status is read again.
    if (!db_.query_one("SELECT 1 FROM upload_sessions WHERE id = ? AND status = 'uploading'", {session.id})) {
        return false;
    }
    const auto path = file_of(session.id);
    Fd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    if (!fd && errno == ENOENT) {
        std::lock_guard lock(writer.file_lock());
        // Another writer may have recreated the file while this one waited for the lock. Opening
        // again picks that file up, where creating it a second time would fail on O_EXCL.
        fd = Fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
        if (!fd && errno == ENOENT) {
            // The file went with the parts in it: they are sent again, into a new one.
            fd = create_session_file(path, session.size);
            db_.execute("DELETE FROM upload_parts WHERE session_id = ?", {session.id});
        }
    }
    if (!fd) throw std::runtime_error("cannot open an upload file");
    // Part 3 with chunks of 4 bytes starts at offset 8. The write runs outside the file lock so
    // that other parts can proceed, which is why the file is checked again below.
    write_all_at(fd.get(), (number - 1) * session.chunk_size, data);
    // No sync here: the file is synced once at completion, and a part lost to a crash of the machine
    // fails its hash after the restart and is asked for again.
    const auto sha256 = sha256_hex(data);

    // Recreating the file and clearing its part records happen under this same lock, so a part
    // cannot be recorded against a file that did not receive its bytes.
    std::lock_guard lock(writer.file_lock());
    if (!still_named(fd.get(), path)) throw std::runtime_error("an upload file was replaced under a part");
    auto tx = db_.transaction();
    // Each stored part pushes the expiry forward. No matching row means the session stopped taking
    // parts during the write, and the bytes stay unrecorded.
    if (db_.execute("UPDATE upload_sessions SET expires_at = ? WHERE id = ? AND status = 'uploading'",
                    {iso_after_seconds(ttl_), session.id}) == 0) {
        return false;
    }
    // A part sent again replaces its earlier record. It counts as checked until the next start,
    // which resets the flag and makes completion compare the disk with this hash.
    db_.execute(
        "INSERT OR REPLACE INTO upload_parts (session_id, part_number, size, sha256, checked) "
        "VALUES (?, ?, ?, ?, 1)",
        {session.id, number, static_cast<std::int64_t>(data.size()), sha256});
    tx.commit();
    return true;
}

std::optional<Completion> UploadSessions::complete(const UploadSession& session) {
    // The conditional update is the claim: of several simultaneous calls only one changes the row,
    // and the others get nullopt.
    if (db_.execute("UPDATE upload_sessions SET status = 'assembling' WHERE id = ? AND status = 'uploading'",
                    {session.id}) == 0) {
        return std::nullopt;
    }
    // Taken after the status change, so a part still in flight finds the session no longer
    // uploading and goes unrecorded. The list of parts read below therefore stays fixed.
    ClosedForWriters closed(writers_, session.id);
    try {
        const auto path = file_of(session.id);
        const auto held = parts(session);
        Completion outcome;
        std::error_code missing_file;
        const auto on_disk = static_cast<std::int64_t>(std::filesystem::file_size(path, missing_file));
        // With no parts recorded a missing file loses nothing: the loop below lists every part as
        // missing, and `put_part` creates the file anew.
        if (missing_file && !held.empty()) {
            // The parts the session counts on are gone: a new session is the only way on.
            outcome.missing = {-1};
            auto tx = db_.transaction();
            db_.execute("DELETE FROM upload_parts WHERE session_id = ?", {session.id});
            db_.execute("UPDATE upload_sessions SET status = 'expired' WHERE id = ?", {session.id});
            tx.commit();
            return outcome;
        }
        const auto failed = parts_failing_their_check(session, path);
        for (std::int64_t n = 1; n <= session.part_count(); ++n) {
            const bool counted = std::any_of(held.begin(), held.end(),
                                             [&](const StoredPart& p) {
                                                 return p.number == n && p.size == session.part_size(n);
                                             }) &&
                                 !failed.contains(n);
            // The part must also lie wholly within the file: for 10 bytes in chunks of 4, part 3
            // ends at 8 + 2 = 10, so a file of 9 bytes makes it missing.
            const auto end = (n - 1) * session.chunk_size + session.part_size(n);
            if (!counted || missing_file || on_disk < end) outcome.missing.push_back(n);
        }
        if (!outcome.missing.empty()) {
            auto tx = db_.transaction();
            for (const auto n : outcome.missing) {
                // Dropping the records keeps `parts` from listing what has to be sent again; parts
                // that passed stay and need not be resent.
                db_.execute("DELETE FROM upload_parts WHERE session_id = ? AND part_number = ?",
                            {session.id, n});
            }
            db_.execute("UPDATE upload_sessions SET status = 'uploading' WHERE id = ?", {session.id});
            tx.commit();
            return outcome;
        }
        outcome.file = files_.save_assembled(session.company_id, session.user_id, session.context,
                                             session.name, session.content_type, path, session.size);
        auto tx = db_.transaction();
        db_.execute("DELETE FROM upload_parts WHERE session_id = ?", {session.id});
        // The row outlives the upload for another term, so a later `find` still gives the key of
        // the stored file.
        db_.execute(
            "UPDATE upload_sessions SET status = 'completed', file_key = ?, expires_at = ? WHERE id = ?",
            {outcome.file->key, iso_after_seconds(ttl_), session.id});
        tx.commit();
        return outcome;
    } catch (...) {
        // Only a session still assembling is reopened, so an outcome already committed stands.
        // Writers remain shut out until `closed` is destroyed, after this update.
        db_.execute("UPDATE upload_sessions SET status = 'uploading' WHERE id = ? AND status = 'assembling'",
                    {session.id});
        throw;
    }
}

std::set<std::int64_t> UploadSessions::parts_failing_their_check(const UploadSession& session,
                                                                 const std::filesystem::path& path) {
    std::set<std::int64_t> failed;
    const auto unchecked =
        db_.query("SELECT part_number, size, sha256 FROM upload_parts WHERE session_id = ? AND checked = 0",
                  {session.id});
    // Parts recorded since the last start are already marked as checked, so an uninterrupted
    // upload completes without being read back here.
    if (unchecked.empty()) return failed;
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::string bytes;
    for (const auto& row : unchecked) {
        const auto number = row.integer(0);
        bytes.resize(static_cast<std::size_t>(std::max<std::int64_t>(row.integer(1), 0)));
        // A file that cannot be opened gives -1 and a truncated one a short count; either way the
        // part fails and is asked for again.
        const auto got = fd ? ::pread(fd.get(), bytes.data(), bytes.size(),
                                      static_cast<off_t>((number - 1) * session.chunk_size))
                            : -1;
        const bool intact =
            !row.is_null(2) && got == static_cast<ssize_t>(bytes.size()) && sha256_hex(bytes) == row.text(2);
        if (intact) {
            // Remembered at once, so a completion repeated after missing parts arrive does not
            // hash this one again.
            db_.execute("UPDATE upload_parts SET checked = 1 WHERE session_id = ? AND part_number = ?",
                        {session.id, number});
        } else {
            failed.insert(number);
        }
    }
    return failed;
}

void UploadSessions::remove(const UploadSession& session) {
    // The row goes first: writers entering later are refused by the status check. Were the file
    // removed first, one could slip in between and create it again.
    db_.execute("DELETE FROM upload_sessions WHERE id = ?", {session.id});
    remove_file(session.id);
}

void UploadSessions::prune() {
    const auto now = now_iso();
    for (const auto& row : db_.query(
             "SELECT id FROM upload_sessions WHERE status IN ('uploading', 'completed') AND expires_at < ?",
             {now})) {
        const auto id = row.text(0);
        {
            // One transaction per session: the expired status is committed before its file is
            // removed, so a writer arriving late is turned away.
            auto tx = db_.transaction();
            // A completion may have started since the query; that session is left to it.
            if (db_.execute(
                    "UPDATE upload_sessions SET status = 'expired' WHERE id = ? AND status != 'assembling'",
                    {id}) == 0) {
                continue;
            }
            db_.execute("DELETE FROM upload_parts WHERE session_id = ?", {id});
            tx.commit();
        }
        // Outside the transaction: the writers it waits for record their parts in the database.
        remove_file(id);
    }
    // `expires_at` keeps its old value when a session expires, so the cutoff is seven days after
    // that time, not after the prune that marked it.
    db_.execute("DELETE FROM upload_sessions WHERE status = 'expired' AND expires_at < ?",
                {iso_after_seconds(-kForgetAfterSeconds)});
}

}  // namespace velmo::files
