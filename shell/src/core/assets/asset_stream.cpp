#include "core/assets/asset_stream.h"

#include <brotli/decode.h>

#include <algorithm>
#include <cstring>

namespace velmo {

AssetStream::AssetStream(const AssetEntry& entry)
    : entry_(entry),
      state_(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)),
      nextIn_(entry.data),
      availableIn_(entry.compressedSize) {}

AssetStream::~AssetStream() {
    if (state_) BrotliDecoderDestroyInstance(state_);
}

bool AssetStream::start(std::string& error) {
    // The whole head is offered even when the file is shorter: a small file then decodes to its end
    // in one call, and its last read costs nothing.
    std::size_t got = 0;
    while (headSize_ < kHeadSize && !finished_) {
        if (!decode(head_.data() + headSize_, kHeadSize - headSize_, got, error)) return false;
        if (got == 0) break;
        headSize_ += got;
    }
    return true;
}

bool AssetStream::read(std::span<std::uint8_t> out, std::size_t& got, std::string& error) {
    got = 0;
    if (headRead_ < headSize_) {
        got = std::min(out.size(), headSize_ - headRead_);
        std::memcpy(out.data(), head_.data() + headRead_, got);
        headRead_ += got;
    }
    // Fill the rest of the reader's buffer too: every read of the web view is a task of its own.
    std::size_t more = 0;
    if (!decode(out.data() + got, out.size() - got, more, error)) return false;
    got += more;
    return true;
}

bool AssetStream::decode(std::uint8_t* out, std::size_t capacity, std::size_t& got, std::string& error) {
    got = 0;
    if (!state_) {
        error = "brotli decoder could not be created";
        return false;
    }
    if (finished_ || capacity == 0) return true;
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
