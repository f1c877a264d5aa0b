#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/bridge/resources.h"

namespace velmo {

// A downloaded archive on disk, in a private folder of its own (0700, the file 0600) that goes
// away with this object. Held as a resource between updater|download and updater|install.
class DownloadedUpdate : public Resource {
  public:
    // Throws UpdateError when the folder or the file cannot be made.
    static std::shared_ptr<DownloadedUpdate> create(const std::filesystem::path& scratch);
    ~DownloadedUpdate() override;
    DownloadedUpdate(const DownloadedUpdate&) = delete;
    DownloadedUpdate& operator=(const DownloadedUpdate&) = delete;

    // Appends a chunk; false (with the reason in `error`) when the disk refuses it.
    bool write(std::string_view chunk, std::string& error);
    // Flushes and closes the file before it is read back. Throws UpdateError.
    void finish();
    const std::filesystem::path& file() const { return file_; }

  private:
    DownloadedUpdate() = default;
    std::filesystem::path folder_;
    std::filesystem::path file_;
    int fd_ = -1;
};

// What the signature's trusted comment says the archive is: "velmo VERSION TARGET".
struct SignedRelease {
    std::string version;
    std::string target;
};

std::optional<SignedRelease> parseSignedRelease(std::string_view trustedComment);

}  // namespace velmo
