#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/assets/asset_table.h"

struct BrotliDecoderStateStruct;

namespace velmo {

// Decodes one entry of the table as it is read, straight into the reader's buffer: the file is never
// held whole, so serving it costs the decoding and nothing more. The first bytes are decoded at once
// (the content type is chosen from them) and handed out before the rest.
class AssetStream {
  public:
    static constexpr std::size_t kHeadSize = 1024;

    explicit AssetStream(const AssetEntry& entry);
    ~AssetStream();
    AssetStream(const AssetStream&) = delete;
    AssetStream& operator=(const AssetStream&) = delete;

    // Decodes the head; false with the reason when the stream is damaged there.
    bool start(std::string& error);
    std::span<const std::uint8_t> head() const noexcept { return {head_.data(), headSize_}; }
    std::size_t size() const noexcept { return entry_.size; }
    std::string_view key() const noexcept { return entry_.key; }

    // Fills `out` with the next bytes, as many as fit; `got` is 0 only at the end of the file. False with the reason
    // when the stream is damaged or ends early.
    bool read(std::span<std::uint8_t> out, std::size_t& got, std::string& error);

  private:
    bool decode(std::uint8_t* out, std::size_t capacity, std::size_t& got, std::string& error);

    const AssetEntry& entry_;
    BrotliDecoderStateStruct* state_ = nullptr;
    const std::uint8_t* nextIn_;
    std::size_t availableIn_;
    bool finished_ = false;
    std::array<std::uint8_t, kHeadSize> head_;
    std::size_t headSize_ = 0;
    std::size_t headRead_ = 0;
};

}  // namespace velmo
