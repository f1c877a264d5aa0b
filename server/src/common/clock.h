#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmo {

std::int64_t now_seconds();

// A moment as an ISO-8601 UTC instant with milliseconds ("2025-03-01T09:30:00.000Z"); the fixed width
// keeps stored moments comparable as text.
std::string iso_instant(std::int64_t unix_millis);
std::string now_iso();
std::string iso_after_seconds(std::int64_t seconds);
// Unix seconds of an instant written by iso_instant; nothing for any other text.
std::optional<std::int64_t> unix_seconds_of(std::string_view iso);

}  // namespace velmo
