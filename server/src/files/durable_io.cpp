/*
 * Writes upload bytes at a given position and makes changes to a folder's entries durable. The
 * write only starts the disk's work, so the caller still has to sync the file itself.
 */
#include "files/durable_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace velmo::files {

void write_all_at(int fd, std::int64_t offset, std::string_view data) {
    constexpr std::size_t kBlock = std::size_t{4} * 1024 * 1024;
    std::size_t written = 0;
    while (written < data.size()) {
        const std::size_t end = std::min(data.size(), written + kBlock);
        const std::size_t block_start = written;
        while (written < end) {
            // pwrite may take fewer bytes than asked, so the loop goes on from where it stopped;
            // the descriptor's own position is not moved.
            const ssize_t n = ::pwrite(fd, data.data() + written, end - written,
                                       static_cast<off_t>(offset + static_cast<std::int64_t>(written)));
            if (n <= 0) throw std::runtime_error("cannot write an upload");
            written += static_cast<std::size_t>(n);
        }
#ifdef __linux__
        ::sync_file_range(fd, static_cast<off_t>(offset + static_cast<std::int64_t>(block_start)),
                          static_cast<off_t>(end - block_start), SYNC_FILE_RANGE_WRITE);
#endif
    }
}

void sync_folder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open a file folder");
    // The result is kept so that the folder is closed before a failure is thrown.
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced) throw std::runtime_error("cannot sync a file folder");
}

}  // namespace velmo::files
