#pragma once

#include <string_view>

namespace velmo {

// One line to standard error. Callers never pass tokens, passwords, codes or bodies.
void log_line(std::string_view line);

}  // namespace velmo
