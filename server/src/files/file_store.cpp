/*
 * Keeps each uploaded file in two halves: bytes in the company's folder and a row in the files
 * table. The save methods start with new_file for a fresh key and cleaned name and type, bring the
 * bytes to file.path by a rename, and end in record, so a row appears only once its bytes are in
 * place. Reading goes the other way: find loads the row and rebuilds the path from it. Construct
 * the store before any upload is received, because the constructor empties the incoming folder.
 */
#include "files/file_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "common/clock.h"
#include "common/crypto.h"
#include "common/encoding.h"
#include "files/durable_io.h"
#include "http/content_types.h"

namespace velmo::files {

namespace {

// Writes `data` to a new file, syncs it and returns its SHA-256 (hex). Writeback of each block is
// started as soon as it is written, so the disk works while the rest is hashed and written, and the
// final sync has little left to wait for.
std::string write_file_durably(const std::filesystem::path& path, std::string_view data) {
    constexpr std::size_t kBlock = std::size_t{4} * 1024 * 1024;
    // Mode 0600 leaves the file readable and writable by the server's own user alone.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create a stored file");
    Sha256 hash;
    std::size_t written = 0;
    while (written < data.size()) {
        const std::size_t end = std::min(data.size(), written + kBlock);
        const std::size_t block_start = written;
        while (written < end) {
            // A write may take only part of the block, so the inner loop repeats until the block
            // is complete.
            const ssize_t n = ::write(fd, data.data() + written, end - written);
            if (n <= 0) {
                ::close(fd);
                throw std::runtime_error("cannot write a stored file");
            }
            written += static_cast<std::size_t>(n);
        }
#ifdef __linux__
        ::sync_file_range(fd, static_cast<off_t>(block_start), static_cast<off_t>(end - block_start),
                          SYNC_FILE_RANGE_WRITE);
#endif
        // Blocks are hashed in file order, which makes the result the hash of the whole content.
        // For empty data the loop is skipped and the hash is that of no bytes.
        hash.update(data.substr(block_start, end - block_start));
    }
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced) throw std::runtime_error("cannot write a stored file");
    return hash.hex();
}

// fsync also accepts a descriptor opened for reading, which is how received and assembled files
// are passed in.
void sync_and_close(int fd) {
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced) throw std::runtime_error("cannot write a stored file");
}

// Reads the whole of `fd` from the start, hashing it and, when `copy_to` is open, copying it there.
// Returns the SHA-256 (hex) and the size read.
std::pair<std::string, std::int64_t> read_through(int fd, int copy_to = -1) {
    Sha256 hash;
    std::int64_t total = 0;
    std::string buffer(std::size_t{1} << 20, '\0');
    for (;;) {
        // Reading at an explicit offset leaves the descriptor's position alone, and a short read
        // just moves the offset by what came.
        const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(total));
        if (got < 0) throw std::runtime_error("cannot read an assembled upload");
        if (got == 0) break;
        const auto bytes = static_cast<std::size_t>(got);
        hash.update(std::string_view(buffer.data(), bytes));
        // With the default copy_to of -1 this loop never runs and the file is only hashed.
        for (std::size_t written = 0; copy_to >= 0 && written < bytes;) {
            const ssize_t n = ::write(copy_to, buffer.data() + written, bytes - written);
            if (n <= 0) throw std::runtime_error("cannot write a stored file");
            written += static_cast<std::size_t>(n);
        }
        total += got;
    }
    return {hash.hex(), total};
}

// Upper-case letters are missing because the caller lowers the type first.
bool is_token_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$&^_.+-").find(c) != std::string_view::npos;
}

}  // namespace

// incoming_ is built from root_, so root_ must stay declared before it in the class.
FileStore::FileStore(std::filesystem::path root, store::Database& db)
    : root_(std::move(root)), incoming_(root_ / ".incoming"), db_(db) {
    std::filesystem::create_directories(root_);
    // What is there was left by uploads cut short when the server last stopped.
    std::filesystem::remove_all(incoming_);
    // remove_all takes the folder itself away too, so it has to be made again.
    std::filesystem::create_directories(incoming_);
}

// Both separators count, whatever system the client runs: "C:\docs\plan.pdf" becomes "plan.pdf".
std::string FileStore::clean_name(std::string_view sent) {
    const size_t cut = sent.find_last_of("/\\");
    std::string name(trim(cut == std::string_view::npos ? sent : sent.substr(cut + 1)));
    // The limit of 255 counts bytes, not characters. An unusable name is replaced as a whole
    // rather than repaired, so a quote or a line break in it gives "file".
    if (name.empty() || name == "." || name == ".." || name.size() > 255 || !is_clean_utf8(name) ||
        name.find_first_of("\r\n\t\"") != std::string::npos) {
        return "file";
    }
    return name;
}

// Parameters are dropped and letters lowered: "Text/HTML; charset=utf-8" becomes "text/html". The
// name must already be cleaned, as it is the source of the fallback type.
std::string FileStore::clean_content_type(std::string_view sent, std::string_view name) {
    std::string lowered = to_lower_ascii(trim(sent.substr(0, sent.find(';'))));
    const size_t slash = lowered.find('/');
    bool ok = !lowered.empty() && lowered.size() <= 100 && slash != std::string::npos && slash > 0 &&
              slash + 1 < lowered.size() && lowered.find('/', slash + 1) == std::string::npos;
    // The slash may pass here because the checks above have made sure that there is exactly one,
    // with text on both sides.
    for (char c : lowered) ok = ok && (c == '/' || is_token_char(c));
    // application/octet-stream says nothing about the content, so it is treated like a missing
    // type and the name decides.
    if (ok && lowered != "application/octet-stream") return lowered;
    return std::string(http::content_type_for(name));
}

// "/api/v1/files/abc?x=1" gives "abc". A bare key has no marker and passes through unchanged, and
// without "?" or "#" the rest is kept whole. The result is not checked to be an existing key.
std::string FileStore::key_from_reference(std::string_view reference) {
    static constexpr std::string_view marker = "/api/v1/files/";
    if (const size_t at = reference.find(marker); at != std::string_view::npos) {
        reference = reference.substr(at + marker.size());
    }
    return std::string(reference.substr(0, reference.find_first_of("?#")));
}

namespace {

// Prepares all facts but the size, which the caller must fill in. Twenty random bytes are 160
// bits, so the base32 key has 32 characters. The company's folder is created on its first file.
StoredFile new_file(const std::filesystem::path& root, const std::string& company_id, std::string_view name,
                    std::string_view content_type) {
    StoredFile file;
    file.key = base32_encode(random_bytes(20));
    file.company_id = company_id;
    file.name = FileStore::clean_name(name);
    file.content_type = FileStore::clean_content_type(content_type, file.name);
    const auto folder = root / company_id;
    std::filesystem::create_directories(folder);
    file.path = folder / file.key;
    return file;
}

// The temporary name lies in the same folder as the final one, so the rename between them stays on
// one filesystem and replaces in a single step.
std::filesystem::path temp_path(const StoredFile& file) {
    return file.path.parent_path() / ("." + file.key + ".part");
}

}  // namespace

// Last step of each save method: find works from these rows, so the bytes must already be at
// file.path.
StoredFile FileStore::record(const StoredFile& file, std::int64_t user_id, const std::string& context,
                             const std::string& sha256) {
    db_.execute(
        "INSERT INTO files (key, company_id, user_id, context, name, content_type, size, sha256, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {file.key, file.company_id, user_id, context, file.name, file.content_type, file.size, sha256,
         now_iso()});
    return file;
}

// For content held in memory: written and synced under the temporary name, then renamed, so the
// final path never shows a half-written file.
StoredFile FileStore::save(const std::string& company_id, std::int64_t user_id, const std::string& context,
                           std::string_view name, std::string_view content_type, std::string_view data) {
    StoredFile file = new_file(root_, company_id, name, content_type);
    file.size = static_cast<std::int64_t>(data.size());
    const auto temp = temp_path(file);
    const auto sha256 = write_file_durably(temp, data);
    std::filesystem::rename(temp, file.path);
    return record(file, user_id, context, sha256);
}

// The size and hash are stored as given; unlike save_assembled, nothing is read again here. If the
// sync or the move fails, the received file is deleted, so the caller cannot try again with it.
StoredFile FileStore::save_received(const std::string& company_id, std::int64_t user_id,
                                    const std::string& context, std::string_view name,
                                    std::string_view content_type, const std::filesystem::path& received,
                                    std::int64_t size, const std::string& sha256) {
    StoredFile file = new_file(root_, company_id, name, content_type);
    file.size = size;
    try {
        const int fd = ::open(received.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) throw std::runtime_error("a received upload is missing");
        sync_and_close(fd);
        std::filesystem::rename(received, file.path);
    } catch (...) {
        // The error_code overload does not throw, so the original exception is the one that
        // reaches the caller.
        std::error_code ignored;
        std::filesystem::remove(received, ignored);
        throw;
    }
    return record(file, user_id, context, sha256);
}

// Reads the file once to get its hash and true size, then moves it into place, syncs the folder
// and adds the row. The bytes are copied only when the two paths lie on different disks.
StoredFile FileStore::save_assembled(const std::string& company_id, std::int64_t user_id,
                                     const std::string& context, std::string_view name,
                                     std::string_view content_type, const std::filesystem::path& assembled,
                                     std::int64_t size) {
    StoredFile file = new_file(root_, company_id, name, content_type);
    file.size = size;
    const int fd = ::open(assembled.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("an assembled upload is missing");
    std::string sha256;
    std::int64_t read = 0;
    try {
        std::tie(sha256, read) = read_through(fd);
        sync_and_close(fd);
    } catch (...) {
        ::close(fd);
        throw;
    }
    // Checked before anything moves, so a file of the wrong length stays where it was and gets no
    // row.
    if (read != size) throw std::runtime_error("an assembled upload differs in size from its session");

    std::error_code moved;
    // The error is taken as a value here, since a move across disks is handled below and not a
    // failure.
    std::filesystem::rename(assembled, file.path, moved);
    if (moved == std::errc::cross_device_link) {
        // Uploads kept on another disk than the files: the one case that needs a copy.
        const auto temp = temp_path(file);
        try {
            const int in = ::open(assembled.c_str(), O_RDONLY | O_CLOEXEC);
            if (in < 0) throw std::runtime_error("an assembled upload is missing");
            const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (out < 0) {
                ::close(in);
                throw std::runtime_error("cannot create a stored file");
            }
            try {
                // The returned hash is dropped: the same content was hashed above.
                read_through(in, out);
            } catch (...) {
                ::close(in);
                ::close(out);
                throw;
            }
            ::close(in);
            sync_and_close(out);
            std::filesystem::rename(temp, file.path);
        } catch (...) {
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            throw;
        }
        // The bytes are already stored, so a failure to remove the source is ignored; clearing the
        // error keeps the check below from throwing.
        std::filesystem::remove(assembled, moved);
        moved.clear();
    }
    if (moved) throw std::filesystem::filesystem_error("cannot store an assembled upload", moved);
    try {
        // The rename has to reach the disk before the row is added, or a crash could leave a row
        // whose file is gone.
        sync_folder(file.path.parent_path());
        return record(file, user_id, context, sha256);
    } catch (...) {
        std::error_code ignored;
        // Tries to move the file back to the caller's path; an error in doing so does not replace
        // the one being thrown.
        std::filesystem::rename(file.path, assembled, ignored);
        throw;
    }
}

// When several files match, the oldest is taken. The search stays within the company, so equal
// content held by another company is not found.
std::optional<StoredFile> FileStore::find_by_content(const std::string& company_id, const std::string& sha256,
                                                     std::int64_t size) {
    const auto row = db_.query_one(
        "SELECT key FROM files WHERE company_id = ? AND sha256 = ? AND size = ? ORDER BY created_at LIMIT 1",
        {company_id, sha256, size});
    if (!row) return std::nullopt;
    return find(company_id, row->text(0));
}

// The new file takes its company and size from the source, and the rest from the caller.
StoredFile FileStore::save_copy(const StoredFile& source, std::int64_t user_id, const std::string& context,
                                std::string_view name, std::string_view content_type) {
    StoredFile file = new_file(root_, source.company_id, name, content_type);
    file.size = source.size;
    const auto temp = temp_path(file);
    // Stored files are never changed in place, so a second name for the same bytes is a safe copy.
    std::error_code linked;
    std::filesystem::create_hard_link(source.path, temp, linked);
    // Linking can fail, for instance on a filesystem without hard links; a full copy then takes
    // its place.
    if (linked)
        std::filesystem::copy_file(source.path, temp, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::rename(temp, file.path);
    // StoredFile does not carry the hash, so it is read from the source's row; without a row the
    // copy is recorded with an empty one.
    const auto hash = db_.query_one("SELECT sha256 FROM files WHERE key = ?", {source.key});
    return record(file, user_id, context, hash ? hash->text(0) : std::string());
}

std::optional<StoredFile> FileStore::find(const std::string& company_id, const std::string& key) {
    const auto row = db_.query_one(
        "SELECT key, company_id, name, content_type, size FROM files WHERE company_id = ? AND key = ?",
        {company_id, key});
    if (!row) return std::nullopt;
    StoredFile file{row->text(0), row->text(1), row->text(2), row->text(3), row->integer(4), {}};
    // The path is not kept in the database but built from root_, company and key, so the rows hold
    // no absolute paths.
    file.path = root_ / file.company_id / file.key;
    return file;
}

}  // namespace velmo::files
