#include "core/assets/asset_stream.h"

#include <brotli/decode.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace velmo {
namespace {

// The decoder's own memory for one small file, reused by the next: its tables and window take tens of
// KiB per file, which would otherwise be asked of malloc in a dozen pieces on every request. Only
// while one call decodes a file whole, so one per thread suffices; what does not fit goes to malloc.
class DecoderScratch {
  public:
    static constexpr std::size_t kSize = 192 * 1024;  // the largest file decoded whole needs ~140 KiB

    void* allocate(std::size_t size) {
        if (!memory_) memory_ = std::make_unique_for_overwrite<std::byte[]>(kSize);
        std::size_t aligned = (size + kAlign - 1) & ~(kAlign - 1);
        if (aligned <= kSize - used_) {
            void* out = memory_.get() + used_;
            used_ += aligned;
            return out;
        }
        return std::malloc(size);
    }
    void release(void* pointer) {
        auto* p = static_cast<std::byte*>(pointer);
        if (memory_ && p >= memory_.get() && p < memory_.get() + kSize) return;
        std::free(pointer);
    }
    void reset() noexcept { used_ = 0; }

  private:
    static constexpr std::size_t kAlign = 64;
    std::unique_ptr<std::byte[]> memory_;
    std::size_t used_ = 0;
};

thread_local DecoderScratch scratch;

void* scratchAllocate(void* owner, std::size_t size) { return static_cast<DecoderScratch*>(owner)->allocate(size); }
void scratchRelease(void* owner, void* pointer) {
    if (pointer) static_cast<DecoderScratch*>(owner)->release(pointer);
}

// Decodes a whole stream of known size in one call, on the thread's scratch memory.
bool decodeWhole(const AssetEntry& entry, std::uint8_t* out) {
    DecoderScratch& memory = scratch;
    memory.reset();
    BrotliDecoderState* state = BrotliDecoderCreateInstance(scratchAllocate, scratchRelease, &memory);
    if (!state) return false;
    std::size_t availableIn = entry.compressedSize, availableOut = entry.size;
    const std::uint8_t* nextIn = entry.data;
    BrotliDecoderResult result =
        BrotliDecoderDecompressStream(state, &availableIn, &nextIn, &availableOut, &out, nullptr);
    BrotliDecoderDestroyInstance(state);
    memory.reset();
    return result == BROTLI_DECODER_RESULT_SUCCESS && availableIn == 0 && availableOut == 0;
}

}  // namespace

AssetStream::AssetStream(const AssetEntry& entry)
    : entry_(entry), nextIn_(entry.data), availableIn_(entry.compressedSize) {}

AssetStream::~AssetStream() {
    if (state_) BrotliDecoderDestroyInstance(state_);
}

bool AssetStream::start(std::string& error) {
    if (entry_.size <= kWholeLimit) return startWhole(error);
    state_ = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(kHeadSize);
    std::size_t got = 0;
    while (buffered_ < kHeadSize && !finished_) {
        if (!decode(buffer_.get() + buffered_, kHeadSize - buffered_, got, error)) return false;
        if (got == 0) break;
        buffered_ += got;
    }
    return true;
}

bool AssetStream::startWhole(std::string& error) {
    buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(std::max<std::size_t>(entry_.size, 1));
    if (decodeWhole(entry_, buffer_.get())) {
        buffered_ = entry_.size;
        finished_ = true;
        return true;
    }
    // Damaged: decode it again step by step, only to say how.
    state_ = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    std::vector<std::uint8_t> scratch(entry_.size + 1);
    std::size_t total = 0, got = 0;
    do {
        if (!decode(scratch.data() + total, scratch.size() - total, got, error)) return false;
        total += got;
    } while (!finished_ && got > 0 && total < scratch.size());
    error = finished_ ? "brotli stream gives " + std::to_string(total) + " bytes, not the file's " +
                            std::to_string(entry_.size)
                      : "brotli stream is longer than the file's " + std::to_string(entry_.size) + " bytes";
    return false;
}

bool AssetStream::read(std::span<std::uint8_t> out, std::size_t& got, std::string& error) {
    got = 0;
    if (handedOut_ < buffered_) {
        got = std::min(out.size(), buffered_ - handedOut_);
        std::memcpy(out.data(), buffer_.get() + handedOut_, got);
        handedOut_ += got;
    }
    // Fill the rest of the reader's buffer too: every read of the web view is a task of its own.
    std::size_t more = 0;
    if (!decode(out.data() + got, out.size() - got, more, error)) return false;
    got += more;
    return true;
}

bool AssetStream::decode(std::uint8_t* out, std::size_t capacity, std::size_t& got, std::string& error) {
    got = 0;
    if (finished_ || capacity == 0) return true;
    if (!state_) {
        error = "brotli decoder could not be created";
        return false;
    }
    std::size_t availableOut = capacity;
    BrotliDecoderResult result =
        BrotliDecoderDecompressStream(state_, &availableIn_, &nextIn_, &availableOut, &out, nullptr);
    got = capacity - availableOut;
    switch (result) {
        case BROTLI_DECODER_RESULT_SUCCESS:
            if (availableIn_ != 0) {
                error = "brotli stream has trailing data";
                return false;
            }
            finished_ = true;
            return true;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
            return true;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
            // The whole stream was given, so asking for more means it is cut short.
            if (got > 0) return true;
            error = "brotli stream is truncated";
            return false;
        default:
            error = std::string("brotli stream is corrupt: ") +
                    BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state_));
            return false;
    }
}

}  // namespace velmo
