#pragma once

#include <stdexcept>

namespace velmo {

// A failure of the updater; its text is what the page's promise rejects with.
struct UpdateError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace velmo
