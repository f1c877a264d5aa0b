/*
 * Builds a working asset table from a map of paths to contents, for tests that need assets without
 * the embedded ones. Each file is Brotli-compressed, a perfect hash is computed over the paths,
 * and the entries are laid out in hash order. The entries only point into the fixture's own
 * storage, so the fixture must outlive every use of its table.
 */
#pragma once

#include <brotli/encode.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/assets/asset_table.h"
#include "core/assets/perfect_hash.h"

namespace velmo::testing {

// An asset table built in memory the way pack_assets builds the embedded one.
class FixtureTable {
  public:
    explicit FixtureTable(const std::map<std::string, std::string>& files) {
        for (const auto& [key, data] : files) {
            keys_.push_back(key);
            std::string packed(BrotliEncoderMaxCompressedSize(data.size()) + 16, '\0');
            // In and out: the buffer's capacity going in, the compressed length coming out, to
            // which the buffer is then cut.
            size_t size = packed.size();
            if (!BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                                       reinterpret_cast<const uint8_t*>(data.data()), &size,
                                       reinterpret_cast<uint8_t*>(packed.data())))
                throw std::runtime_error("brotli failed");
            packed.resize(size);
            blobs_.push_back(std::move(packed));
            sizes_.push_back(data.size());
        }
        // Views and data pointers are taken only after the loop has filled both vectors; growth
        // would move the strings, and short ones keep their bytes inline.
        std::vector<std::string_view> views(keys_.begin(), keys_.end());
        auto hash = buildPerfectHash(views);
        if (!hash) throw std::runtime_error("no perfect hash");
        hash_ = *hash;
        slots_.resize(keys_.size());
        // File i goes to the slot the hash assigned: if slotOf[0] is 2, the first key lands in
        // slots_[2].
        for (size_t i = 0; i < keys_.size(); ++i)
            slots_[hash_.slotOf[i]] = AssetEntry{keys_[i], reinterpret_cast<const uint8_t*>(blobs_[i].data()),
                                                 blobs_[i].size(), sizes_[i]};
        table_ = std::make_unique<AssetTable>(slots_, hash_.displacements, hash_.seed);
    }

    const AssetTable& table() const { return *table_; }
    // Replaces an entry's stored bytes, to see how a damaged stream is answered.
    void corrupt(const std::string& key) {
        // Halves the recorded length and leaves the bytes alone, so a 40-byte stream is described
        // as 20. An unknown key changes nothing.
        for (auto& slot : slots_)
            if (slot.key == key) slot.compressedSize = slot.compressedSize / 2;
    }

  private:
    std::vector<std::string> keys_;
    std::vector<std::string> blobs_;
    std::vector<size_t> sizes_;
    PerfectHash hash_;
    std::vector<AssetEntry> slots_;
    std::unique_ptr<AssetTable> table_;
};

}  // namespace velmo::testing
