#pragma once

#include <string>
#include <string_view>

namespace velmo {

// The per-process random key that the shell's own page script puts on every message. Page scripts
// cannot read it, so a message without it did not come through the shell's bridge.
const std::string& bridgeKey();

// Compares in constant time.
bool bridgeKeyMatches(std::string_view candidate);

}  // namespace velmo
