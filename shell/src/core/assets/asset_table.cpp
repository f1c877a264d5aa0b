/*
 * Finds embedded files by key and, separately, unpacks a whole brotli stream into a string. A
 * lookup hashes the key with the table's seed, lets the displacements pick one slot and probes
 * only that one. Decompression feeds all the input at once and loops only to enlarge the output.
 */
#include "core/assets/asset_table.h"

#include <brotli/decode.h>

#include <memory>

namespace velmo {

const AssetEntry* AssetTable::find(std::string_view key) const noexcept {
    if (slots_.empty() || displacements_.empty()) return nullptr;
    auto slot = perfectHashSlot(perfectHashHashes(key, seed_), displacements_,
                                static_cast<std::uint32_t>(slots_.size()));
    const AssetEntry& entry = slots_[slot];
    // An unknown key also lands on some slot, so this comparison is what detects a miss.
    return entry.key == key ? &entry : nullptr;
}

bool brotliDecompress(std::span<const std::uint8_t> compressed, std::size_t expectedSize, std::string& out,
                      std::string& error) {
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!state) {
        error = "brotli decoder could not be created";
        return false;
    }
    out.clear();
    // The entry's size is known, so one allocation normally holds the whole file.
    out.resize(expectedSize > 0 ? expectedSize : 4096);
    std::size_t availableIn = compressed.size();
    const std::uint8_t* nextIn = compressed.data();
    std::size_t written = 0;
    for (;;) {
        // With an expected size of 0, a 10000-byte file takes the buffer from 4096 to 8192 to
        // 16384 bytes, trimmed to 10000 at the end.
        if (written == out.size()) out.resize(out.size() * 2);
        std::size_t availableOut = out.size() - written;
        // Recomputed on each pass, because a resize may move the string's storage.
        auto* nextOut = reinterpret_cast<std::uint8_t*>(out.data()) + written;
        BrotliDecoderResult result = BrotliDecoderDecompressStream(state.get(), &availableIn, &nextIn,
                                                                   &availableOut, &nextOut, nullptr);
        written = out.size() - availableOut;
        if (result == BROTLI_DECODER_RESULT_SUCCESS) {
            if (availableIn != 0) {
                error = "brotli stream has trailing data";
                return false;
            }
            // `expectedSize` is only a first guess: a stream giving fewer or more bytes still
            // succeeds.
            out.resize(written);
            return true;
        }
        if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
        if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) {
            error = "brotli stream is truncated";
            return false;
        }
        error = std::string("brotli stream is corrupt: ") +
                BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state.get()));
        return false;
    }
}

}  // namespace velmo
