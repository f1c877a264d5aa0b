/*
 * Writes each line together with its newline under one lock, so lines from different threads do
 * not mix.
 */
#include "common/log.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace velmo {

void log_line(std::string_view line) {
    static std::mutex mutex;
    std::string text(line);
    text += '\n';
    const std::lock_guard lock(mutex);
    std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace velmo
