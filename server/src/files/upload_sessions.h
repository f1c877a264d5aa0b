#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_store.h"
#include "files/session_writers.h"
#include "store/database.h"

namespace velmo::files {

struct UploadSession {
    std::string id;
    std::string company_id;
    std::int64_t user_id = 0;
    std::string context;
    std::string name;
    std::string content_type;
    std::int64_t size = 0;
    std::int64_t chunk_size = 0;
    std::string status;  // "uploading", "assembling", "completed", "expired"
    std::string file_key;
    std::string expires_at;

    std::int64_t part_count() const;
    // Bytes part `n` (from 1) must have.
    std::int64_t part_size(std::int64_t n) const;
};

struct StoredPart {
    std::int64_t number = 0;
    std::int64_t size = 0;
};

struct NewSession {
    std::string context;
    std::string name;          // cleaned
    std::string content_type;  // cleaned
    std::int64_t size = 0;
    std::int64_t chunk_size = 0;
};

// The outcome of joining a session's parts: the stored file, or the parts still missing ({-1} when
// the session's parts are lost and it cannot be repaired).
struct Completion {
    std::optional<StoredFile> file;
    std::vector<std::int64_t> missing;
};

// Uploads in parts: sessions in the database; the parts of a session are written at their place in one
// file, <root>/<session id>.upload, made as large as the upload at the start, which becomes the stored
// file on completion by a rename. Parts are synced to disk once, at completion; a part acknowledged
// before a crash of the machine may not have reached the disk, so the parts held when the server starts
// are checked against their hashes before they count, and the ones that fail are asked for again. A
// session expires `ttl_seconds` after its last part.
class UploadSessions {
  public:
    UploadSessions(std::filesystem::path root, store::Database& db, FileStore& files,
                   std::int64_t ttl_seconds);

    UploadSession create(const std::string& company_id, std::int64_t user_id, const NewSession& session);

    // The caller's own session (expired ones are marked so on the way), or nothing.
    std::optional<UploadSession> find(const std::string& company_id, std::int64_t user_id,
                                      const std::string& id);

    std::vector<StoredPart> parts(const UploadSession& session);

    // Stores part `number` (its size already checked) and keeps the session alive; false when the
    // session stopped taking parts meanwhile.
    bool put_part(const UploadSession& session, std::int64_t number, std::string_view data);

    // Stores the session's file once every part is in it; nothing when another completion of the
    // session is running.
    std::optional<Completion> complete(const UploadSession& session);

    void remove(const UploadSession& session);

    // Frees the parts of sessions past their time; forgets long-expired sessions.
    void prune();

  private:
    std::filesystem::path file_of(const std::string& id) const;
    // Held parts not yet checked since the server started whose bytes in the file fail their hash.
    std::set<std::int64_t> parts_failing_their_check(const UploadSession& session,
                                                     const std::filesystem::path& path);
    // Removes the session's file once no part is being written into it.
    void remove_file(const std::string& id);

    std::filesystem::path root_;
    store::Database& db_;
    FileStore& files_;
    std::int64_t ttl_;
    SessionWriters writers_;
};

}  // namespace velmo::files
