#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/assets/asset_table.h"

struct BrotliDecoderStateStruct;

namespace velmo {

// Decodes one entry of the table as it is read, straight into the reader's buffer: a large file is
// never held whole, so serving it costs the decoding and nothing more. A small one is decoded whole
// when opened, in one call, since a request's fixed cost is what counts there. The first bytes are
// decoded at once either way (the content type is chosen from them) and handed out before the rest.
class AssetStream {
  public:
    static constexpr std::size_t kHeadSize = 1024;
    // Up to this size a file is decoded whole when opened; one read of the web view takes most of it.
    static constexpr std::size_t kWholeLimit = 64 * 1024;

    explicit AssetStream(const AssetEntry& entry);
    ~AssetStream();
    AssetStream(const AssetStream&) = delete;
    AssetStream& operator=(const AssetStream&) = delete;

    // Decodes the head (a small file whole); false with the reason when the stream is damaged there.
    bool start(std::string& error);
    std::span<const std::uint8_t> head() const noexcept {
        return {buffer_.get(), std::min(buffered_, kHeadSize)};
    }
    std::size_t size() const noexcept { return entry_.size; }
    std::string_view key() const noexcept { return entry_.key; }

    // Fills `out` with the next bytes, as many as fit; `got` is 0 only at the end of the file. False with the reason
    // when the stream is damaged or ends early.
    bool read(std::span<std::uint8_t> out, std::size_t& got, std::string& error);

  private:
    bool startWhole(std::string& error);
    bool decode(std::uint8_t* out, std::size_t capacity, std::size_t& got, std::string& error);

    const AssetEntry& entry_;
    BrotliDecoderStateStruct* state_ = nullptr;  // only while a large file streams
    const std::uint8_t* nextIn_;
    std::size_t availableIn_;
    bool finished_ = false;
    std::unique_ptr<std::uint8_t[]> buffer_;  // a small file whole, or the head of a large one
    std::size_t buffered_ = 0;
    std::size_t handedOut_ = 0;
};

}  // namespace velmo
