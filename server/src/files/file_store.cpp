#include "files/file_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

#include "common/clock.h"
#include "common/crypto.h"
#include "common/encoding.h"
#include "http/content_types.h"

namespace velmo::files {

namespace {

void write_file_durably(const std::filesystem::path& path, std::string_view data) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create a stored file");
    std::size_t written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n <= 0) {
            ::close(fd);
            throw std::runtime_error("cannot write a stored file");
        }
        written += static_cast<std::size_t>(n);
    }
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced) throw std::runtime_error("cannot write a stored file");
}

bool is_token_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$&^_.+-").find(c) != std::string_view::npos;
}

}  // namespace

FileStore::FileStore(std::filesystem::path root, store::Database& db) : root_(std::move(root)), db_(db) {
    std::filesystem::create_directories(root_);
}

std::string FileStore::clean_name(std::string_view sent) {
    const size_t cut = sent.find_last_of("/\\");
    std::string name(trim(cut == std::string_view::npos ? sent : sent.substr(cut + 1)));
    if (name.empty() || name == "." || name == ".." || name.size() > 255 || !is_clean_utf8(name) ||
        name.find_first_of("\r\n\t\"") != std::string::npos) {
        return "file";
    }
    return name;
}

std::string FileStore::clean_content_type(std::string_view sent, std::string_view name) {
    std::string lowered = to_lower_ascii(trim(sent.substr(0, sent.find(';'))));
    const size_t slash = lowered.find('/');
    bool ok = !lowered.empty() && lowered.size() <= 100 && slash != std::string::npos && slash > 0 &&
              slash + 1 < lowered.size() && lowered.find('/', slash + 1) == std::string::npos;
    for (char c : lowered) ok = ok && (c == '/' || is_token_char(c));
    if (ok && lowered != "application/octet-stream") return lowered;
    return std::string(http::content_type_for(name));
}

std::string FileStore::key_from_reference(std::string_view reference) {
    static constexpr std::string_view marker = "/api/v1/files/";
    if (const size_t at = reference.find(marker); at != std::string_view::npos) {
        reference = reference.substr(at + marker.size());
    }
    return std::string(reference.substr(0, reference.find_first_of("?#")));
}

StoredFile FileStore::save(const std::string& company_id, std::int64_t user_id, const std::string& context,
                           std::string_view name, std::string_view content_type, std::string_view data) {
    StoredFile file;
    file.key = base32_encode(random_bytes(20));
    file.company_id = company_id;
    file.name = clean_name(name);
    file.content_type = clean_content_type(content_type, file.name);
    file.size = static_cast<std::int64_t>(data.size());
    const auto folder = root_ / company_id;
    std::filesystem::create_directories(folder);
    file.path = folder / file.key;
    const auto temp = folder / ("." + file.key + ".part");
    write_file_durably(temp, data);
    std::filesystem::rename(temp, file.path);
    db_.execute(
        "INSERT INTO files (key, company_id, user_id, context, name, content_type, size, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        {file.key, company_id, user_id, context, file.name, file.content_type, file.size, now_iso()});
    return file;
}

std::optional<StoredFile> FileStore::find(const std::string& company_id, const std::string& key) {
    const auto row = db_.query_one(
        "SELECT key, company_id, name, content_type, size FROM files WHERE company_id = ? AND key = ?",
        {company_id, key});
    if (!row) return std::nullopt;
    StoredFile file{row->text(0), row->text(1), row->text(2), row->text(3), row->integer(4), {}};
    file.path = root_ / file.company_id / file.key;
    return file;
}

}  // namespace velmo::files
