/*
 * Builds an RGB PNG of a vertical gradient in memory without a compression library. gradient_png
 * lays out the rows, wraps them in a zlib stream of uncompressed blocks and frames the result with
 * chunk, which adds the length and checksum to each part.
 */
#include "tickets/seed_images.h"

#include <algorithm>
#include <array>

namespace velmo::tickets {

namespace {

// The start offset lets chunk run the checksum over the tail of its output without copying it.
std::uint32_t crc32(const std::string& data, std::size_t from) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = from; i < data.size(); ++i) c = table[(c ^ static_cast<unsigned char>(data[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Highest byte first, as PNG requires: 320 becomes 00 00 01 40.
void put32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void chunk(std::string& out, const char* type, const std::string& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    // Taken after the length is written, because the checksum covers the type and data but not the
    // length.
    const std::size_t start = out.size();
    out += type;
    out += data;
    put32(out, crc32(out, start));
}

}  // namespace

std::string gradient_png(int width, int height, std::uint32_t top, std::uint32_t bottom) {
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < width; ++x) {
            for (int shift = 16; shift >= 0; shift -= 8) {
                const int a = static_cast<int>((top >> shift) & 0xFF);
                const int b = static_cast<int>((bottom >> shift) & 0xFF);
                // Row 0 is exactly top and the last row exactly bottom: 0x5b to 0xc9 over 240 rows
                // runs from 91 to 201. A height of 1 divides by 1 instead of zero.
                raw.push_back(static_cast<char>(a + (b - a) * y / (height > 1 ? height - 1 : 1)));
            }
        }
    }
    // zlib stream of stored blocks.
    std::string z{"\x78\x01", 2};
    // A stored block holds at most 65535 bytes, so 320 by 240 pixels, 230640 bytes with the filter
    // bytes, take four blocks. Only the last carries the final flag.
    for (std::size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        const std::size_t len = std::min<std::size_t>(65535, raw.size() - at);
        z.push_back(at + len >= raw.size() ? 1 : 0);
        z.push_back(static_cast<char>(len & 0xFF));
        z.push_back(static_cast<char>(len >> 8));
        z.push_back(static_cast<char>(~len & 0xFF));
        z.push_back(static_cast<char>((~len >> 8) & 0xFF));
        z.append(raw, at, len);
        if (raw.empty()) break;
    }
    // Adler-32 over the uncompressed bytes; it closes the zlib stream.
    std::uint32_t a = 1, b = 0;
    for (const char c : raw) {
        a = (a + static_cast<unsigned char>(c)) % 65521;
        b = (b + a) % 65521;
    }
    put32(z, (b << 16) | a);

    std::string header;
    put32(header, static_cast<std::uint32_t>(width));
    put32(header, static_cast<std::uint32_t>(height));
    // The explicit length is needed because the literal contains zero bytes.
    header += std::string{"\x08\x02\x00\x00\x00", 5};  // 8-bit RGB
    std::string png{"\x89PNG\r\n\x1a\n", 8};
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", "");
    return png;
}

}  // namespace velmo::tickets
