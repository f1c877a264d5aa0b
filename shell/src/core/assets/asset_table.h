#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/assets/perfect_hash.h"

namespace velmo {

// One file of the web export: its key ("/" + path in the export) and its brotli stream.
struct AssetEntry {
    std::string_view key;
    const std::uint8_t* data;
    std::size_t compressedSize;
    std::size_t size;  // decompressed

    std::span<const std::uint8_t> compressed() const noexcept { return {data, compressedSize}; }
};

// The embedded web export: entries stored at their perfect-hash slots. Immutable; lookups share
// nothing and allocate nothing, so any number run at once.
class AssetTable {
  public:
    AssetTable(std::span<const AssetEntry> slots, std::span<const Displacement> displacements,
               std::uint64_t seed) noexcept
        : slots_(slots), displacements_(displacements), seed_(seed) {}

    const AssetEntry* find(std::string_view key) const noexcept;
    std::span<const AssetEntry> entries() const noexcept { return slots_; }

  private:
    std::span<const AssetEntry> slots_;
    std::span<const Displacement> displacements_;
    std::uint64_t seed_;
};

// The table compiled into this program.
const AssetTable& embeddedAssets();

// Decompresses one brotli stream into `out`, reserving `expectedSize` up front. On failure returns
// false with the reason in `error`.
bool brotliDecompress(std::span<const std::uint8_t> compressed, std::size_t expectedSize, std::string& out,
                      std::string& error);

}  // namespace velmo
