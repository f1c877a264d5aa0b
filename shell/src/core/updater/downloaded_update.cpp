/*
 * Keeps a downloaded archive in a temporary folder and reads what a signature's comment says about
 * an archive. create() makes the folder and the file, write() appends chunks, and finish() must
 * come before the file is read; the destructor deletes the folder, finished or not.
 */
#include "core/updater/downloaded_update.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "core/updater/update_error.h"

namespace velmo {
namespace fs = std::filesystem;

namespace {

std::string errnoText() { return std::error_code(errno, std::generic_category()).message(); }

}  // namespace

std::shared_ptr<DownloadedUpdate> DownloadedUpdate::create(const fs::path& scratch) {
    // Owned from the start, so that a throw further down still runs the destructor and removes the
    // folder.
    std::shared_ptr<DownloadedUpdate> out(new DownloadedUpdate());
    std::string pattern = (scratch / "velmo-update-download-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real path afterwards.
    if (!mkdtemp(pattern.data()))
        throw UpdateError("the download folder could not be created: " + errnoText());
    out->folder_ = pattern;
    out->file_ = out->folder_ / "update.tar.gz";
    out->fd_ = open(out->file_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out->fd_ < 0) throw UpdateError("the download file could not be created: " + errnoText());
    return out;
}

DownloadedUpdate::~DownloadedUpdate() {
    if (fd_ >= 0) close(fd_);
    std::error_code ignored;
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
}

bool DownloadedUpdate::write(std::string_view chunk, std::string& error) {
    while (!chunk.empty()) {
        // The system may take fewer bytes than given, so the loop goes on with the rest.
        ssize_t n = ::write(fd_, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error =
                "the update could not be saved: " + (n < 0 ? errnoText() : std::string("nothing written"));
            return false;
        }
        chunk.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

void DownloadedUpdate::finish() {
    // Cleared before closing, so that the destructor does not close the descriptor again, even
    // when close() reports an error.
    int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) throw UpdateError("the update could not be saved: " + errnoText());
}

std::optional<SignedRelease> parseSignedRelease(std::string_view comment) {
    constexpr std::string_view kProduct = "velmo ";
    if (!comment.starts_with(kProduct)) return std::nullopt;
    comment.remove_prefix(kProduct.size());
    size_t space = comment.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    // "velmo 1.2.0 linux" gives version "1.2.0" and target "linux"; a doubled space or a fourth
    // word gives nothing.
    SignedRelease out{std::string(comment.substr(0, space)), std::string(comment.substr(space + 1))};
    if (out.version.empty() || out.target.empty() || out.target.find(' ') != std::string::npos)
        return std::nullopt;
    return out;
}

}  // namespace velmo
