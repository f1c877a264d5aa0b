/*
 * Finds a table layout in which n distinct keys fill exactly n slots without a collision.
 * buildPerfectHash tries a fixed series of seeds. For each one tryBuild groups the keys into
 * buckets and searches for a displacement pair per bucket that sends its keys to free slots. A
 * lookup must use the same seed, hash function and slot formula as this search, or the stored
 * displacements lead to the wrong slots.
 */
#include "core/assets/perfect_hash.h"

#include <algorithm>
#include <numeric>
#include <unordered_set>

namespace velmo {
namespace {

// Each step can be undone (a shift-xor or a multiplication by an odd number), so distinct inputs
// always give distinct outputs.
constexpr std::uint64_t mix(std::uint64_t x) noexcept {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}

constexpr std::size_t kKeysPerBucket = 5;
constexpr int kSeedAttempts = 64;

std::optional<PerfectHash> tryBuild(std::span<const std::string_view> keys, std::uint64_t seed) {
    const auto n = static_cast<std::uint32_t>(keys.size());
    // Rounds up, so 11 keys give (11 + 4) / 5 = 3 buckets, and a non-empty key set has at least
    // one bucket for the modulo below.
    const std::size_t bucketCount = (keys.size() + kKeysPerBucket - 1) / kKeysPerBucket;
    std::vector<PerfectHashHashes> hashes(keys.size());
    std::vector<std::vector<std::uint32_t>> buckets(bucketCount);
    for (std::uint32_t i = 0; i < n; ++i) {
        hashes[i] = perfectHashHashes(keys[i], seed);
        buckets[hashes[i].bucket % bucketCount].push_back(i);
    }
    std::vector<std::size_t> order(bucketCount);
    std::iota(order.begin(), order.end(), 0);
    // The fullest buckets are the hardest to place, so they go first while most slots are free.
    // The stable sort keeps equal sizes in index order, which makes the result repeatable.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return buckets[a].size() > buckets[b].size(); });

    PerfectHash out;
    out.seed = seed;
    out.displacements.assign(bucketCount, Displacement{0, 0});
    out.slotOf.assign(keys.size(), 0);
    // generation[slot] == current marks a slot tried by the current displacement; taken marks final slots.
    std::vector<bool> taken(n, false);
    // Counting attempts saves clearing the marks for each pair. The counter is raised before its
    // first use, so the initial 0 never looks like a mark.
    std::vector<std::uint64_t> generation(n, 0);
    std::uint64_t current = 0;
    std::vector<std::uint32_t> tried;
    for (std::size_t b : order) {
        const auto& members = buckets[b];
        if (members.empty()) continue;
        bool placed = false;
        for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
            for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
                ++current;
                tried.clear();
                bool ok = true;
                for (std::uint32_t key : members) {
                    // Must stay the same as perfectHashSlot, including the 32-bit wraparound. With
                    // n = 7, f1 = 3, f2 = 5, d1 = 2 and d2 = 1 the slot is (1 + 6 + 5) % 7 = 5.
                    std::uint32_t slot = (d2 + hashes[key].f1 * d1 + hashes[key].f2) % n;
                    // The second test catches two keys of this bucket meeting in one slot. Keys
                    // with equal f1 and f2 do so for every pair, and then only another seed can
                    // help.
                    if (taken[slot] || generation[slot] == current) {
                        ok = false;
                        break;
                    }
                    generation[slot] = current;
                    tried.push_back(slot);
                }
                if (!ok) continue;
                out.displacements[b] = Displacement{d1, d2};
                // No member broke off the loop above, so tried[k] is the slot of members[k].
                for (std::size_t k = 0; k < members.size(); ++k) {
                    taken[tried[k]] = true;
                    out.slotOf[members[k]] = tried[k];
                }
                placed = true;
            }
        }
        if (!placed) return std::nullopt;
    }
    return out;
}

}  // namespace

PerfectHashHashes perfectHashHashes(std::string_view key, std::uint64_t seed) noexcept {
    std::uint64_t h = 0xcbf29ce484222325ULL ^ mix(seed);
    // The unsigned type keeps bytes from 0x80 up from being sign-extended into the upper bits of
    // the hash.
    for (unsigned char c : key) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    std::uint64_t a = mix(h);
    std::uint64_t b = mix(a ^ 0x9e3779b97f4a7c15ULL);
    return {static_cast<std::uint32_t>(a >> 32), static_cast<std::uint32_t>(a),
            static_cast<std::uint32_t>(b)};
}

std::optional<PerfectHash> buildPerfectHash(std::span<const std::string_view> keys) {
    if (keys.empty()) return std::nullopt;
    // Equal keys hash alike under every seed and could never be separated, so they are refused
    // before the costly search.
    std::unordered_set<std::string_view> seen(keys.begin(), keys.end());
    if (seen.size() != keys.size()) return std::nullopt;
    for (int attempt = 0; attempt < kSeedAttempts; ++attempt) {
        if (auto built = tryBuild(keys, 0x5eed0000ULL + static_cast<std::uint64_t>(attempt))) return built;
    }
    return std::nullopt;
}

}  // namespace velmo
