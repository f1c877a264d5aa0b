#pragma once

#include <chrono>
#include <cstdint>

namespace velmo {

// Bounds of every update transfer, so that a stalled or hostile feed cannot hold the updater or
// fill the memory and the disk.
struct UpdateLimits {
    // Used when the caller gives no time-out of its own.
    std::chrono::milliseconds checkTimeout{std::chrono::minutes(1)};
    std::chrono::milliseconds downloadTimeout{std::chrono::hours(1)};
    // A server that accepts the connection but never completes the handshake.
    std::chrono::milliseconds connectTimeout{std::chrono::seconds(30)};
    // A transfer that stays below this rate for this long is given up, whatever the time-out.
    std::uint64_t lowSpeedBytesPerSecond = 1024;
    std::chrono::seconds lowSpeedTime{30};
    std::uint64_t maxManifestBytes = 1024ull * 1024;
    std::uint64_t maxArchiveBytes = 512ull * 1024 * 1024;
};

}  // namespace velmo
