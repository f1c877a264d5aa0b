#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace velmo {

// The content type of an app-scheme answer: a known file signature at the start of the bytes decides
// (except for ".svg" paths); otherwise the path's final extension. Answers carry no charset: every
// page of the export declares UTF-8 itself.
std::string_view contentTypeFor(std::string_view path, std::span<const std::uint8_t> bytes) noexcept;

// The signature part alone; empty when no known signature matches.
std::string_view sniffContentType(std::span<const std::uint8_t> bytes) noexcept;

}  // namespace velmo
