#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

namespace velmo::http {

// A file opened for reading, shared by the answers that send it; closed with its last owner. Answers
// carry the open file rather than its bytes, so a download never holds the file in memory.
class OpenFile {
  public:
    // Nothing when the file cannot be opened or is not a regular file.
    static std::shared_ptr<const OpenFile> open(const std::filesystem::path& path);
    ~OpenFile();
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    int descriptor() const { return fd_; }
    std::uint64_t size() const { return size_; }

  private:
    OpenFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    int fd_;
    std::uint64_t size_;
};

// The bytes [offset, offset + length) of an open file, sent as an answer's body.
struct FileSlice {
    std::shared_ptr<const OpenFile> file;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

}  // namespace velmo::http
