#include "core/assets/asset_stream.h"

#include <brotli/decode.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace velmo {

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
    // The one-shot decoder keeps its state on the stack: no allocation beyond the file's own buffer.
    buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(std::max<std::size_t>(entry_.size, 1));
    std::size_t size = entry_.size;
    if (BrotliDecoderDecompress(entry_.compressedSize, entry_.data, &size, buffer_.get()) ==
            BROTLI_DECODER_RESULT_SUCCESS &&
        size == entry_.size) {
        buffered_ = size;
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
