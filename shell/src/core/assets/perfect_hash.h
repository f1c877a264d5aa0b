#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace velmo {

// A static perfect hash over a fixed key set (hash and displace): a key is hashed once, its bucket's
// displacement pair picks exactly one slot, and the key stored there is compared once.
struct Displacement {
    std::uint32_t d1;
    std::uint32_t d2;
};

struct PerfectHashHashes {
    std::uint32_t bucket;
    std::uint32_t f1;
    std::uint32_t f2;
};

PerfectHashHashes perfectHashHashes(std::string_view key, std::uint64_t seed) noexcept;

inline std::uint32_t perfectHashSlot(const PerfectHashHashes& h, std::span<const Displacement> displacements,
                                     std::uint32_t slots) noexcept {
    const Displacement& d = displacements[h.bucket % displacements.size()];
    return (d.d2 + h.f1 * d.d1 + h.f2) % slots;
}

struct PerfectHash {
    std::uint64_t seed = 0;
    std::vector<Displacement> displacements;
    // slotOf[i] is the slot of keys[i]; slots are 0 … keys.size() - 1, each used once.
    std::vector<std::uint32_t> slotOf;
};

// Build-time search for a perfect hash of distinct keys; nothing for duplicate keys or an empty set.
std::optional<PerfectHash> buildPerfectHash(std::span<const std::string_view> keys);

}  // namespace velmo
