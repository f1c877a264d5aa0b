#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace velmo::files {

// Writes all of `data` at `offset` of `fd`, starting the writeback of each block as it is written so
// that a following sync has little left to wait for. Throws when the disk refuses.
void write_all_at(int fd, std::int64_t offset, std::string_view data);

// Makes the creation, rename or removal of an entry of `folder` survive a crash.
void sync_folder(const std::filesystem::path& folder);

}  // namespace velmo::files
