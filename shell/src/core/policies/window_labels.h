#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace velmo {

// Numbers document windows in the order of the requests. A number is taken in one atomic step and
// never given back, also when its window closes or fails to open.
class WindowCounter {
  public:
    std::uint64_t take() noexcept { return next_.fetch_add(1, std::memory_order_relaxed); }

  private:
    std::atomic<std::uint64_t> next_{1};
};

inline constexpr const char* kMainWindowLabel = "main";

// The process-wide counter behind the document windows' labels.
extern WindowCounter NEXT_WINDOW;

std::string documentWindowLabel(std::uint64_t number);

// Takes the next number from NEXT_WINDOW and forms its label ("document-1", "document-2", …).
std::string nextDocumentWindowLabel();

}  // namespace velmo
