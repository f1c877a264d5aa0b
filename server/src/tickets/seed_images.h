#pragma once

#include <cstdint>
#include <string>

namespace velmo::tickets {

// A plain PNG of the given size: a vertical gradient between two colours (0xRRGGBB), uncompressed.
// Enough for demo photos without shipping image files.
std::string gradient_png(int width, int height, std::uint32_t top, std::uint32_t bottom);

}  // namespace velmo::tickets
