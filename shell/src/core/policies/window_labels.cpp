/*
 * Forms window labels; the shared counter is atomic, so concurrent requests get different numbers.
 */
#include "core/policies/window_labels.h"

namespace velmo {

WindowCounter NEXT_WINDOW;

std::string documentWindowLabel(std::uint64_t number) { return "document-" + std::to_string(number); }

std::string nextDocumentWindowLabel() { return documentWindowLabel(NEXT_WINDOW.take()); }

}  // namespace velmo
