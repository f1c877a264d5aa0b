#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/database.h"

namespace velmo::files {

struct StoredFile {
    std::string key;
    std::string company_id;
    std::string name;
    std::string content_type;
    std::int64_t size = 0;
    std::filesystem::path path;
};

// Uploaded files: bytes under <data>/files/<company>/<key>, facts in the database. Keys are random and
// never derived from what the uploader sent.
class FileStore {
  public:
    FileStore(std::filesystem::path root, store::Database& db);

    StoredFile save(const std::string& company_id, std::int64_t user_id, const std::string& context,
                    std::string_view name, std::string_view content_type, std::string_view data);

    // A file from bytes already received to `received` (inside incoming_folder()) with their size and
    // SHA-256: synced and moved into place, no copy.
    StoredFile save_received(const std::string& company_id, std::int64_t user_id, const std::string& context,
                             std::string_view name, std::string_view content_type,
                             const std::filesystem::path& received, std::int64_t size,
                             const std::string& sha256);

    // Where uploads are received before they are stored; on the same disk, so storing is a rename.
    const std::filesystem::path& incoming_folder() const { return incoming_; }

    // A file from one already synced on the same disk (an upload assembled from its parts), moved into
    // place, no copy; hashed on the way. On failure `assembled` is left where it was.
    StoredFile save_assembled(const std::string& company_id, std::int64_t user_id, const std::string& context,
                              std::string_view name, std::string_view content_type,
                              const std::filesystem::path& assembled, std::int64_t size);

    // A file of this company with this content (SHA-256, lower-case hex) and size, or nothing.
    std::optional<StoredFile> find_by_content(const std::string& company_id, const std::string& sha256,
                                              std::int64_t size);

    // A new file (own key, name and type) with the content of a stored one; the bytes are shared on disk.
    StoredFile save_copy(const StoredFile& source, std::int64_t user_id, const std::string& context,
                         std::string_view name, std::string_view content_type);

    // A file of this company, or nothing (also for another company's key).
    std::optional<StoredFile> find(const std::string& company_id, const std::string& key);

    // The key inside "/api/v1/files/<key>", an absolute URL to it, or a bare key.
    static std::string key_from_reference(std::string_view reference);

    // A content type safe to store and send back: a well-formed type, else one guessed from the name.
    static std::string clean_content_type(std::string_view sent, std::string_view name);
    // The last path segment of a client's file name, cleaned; "file" when nothing usable remains.
    static std::string clean_name(std::string_view sent);

  private:
    StoredFile record(const StoredFile& file, std::int64_t user_id, const std::string& context,
                      const std::string& sha256);

    std::filesystem::path root_;
    std::filesystem::path incoming_;
    store::Database& db_;
};

}  // namespace velmo::files
