#pragma once

#include <functional>

namespace velmo::platform {

// Queues `task` on the main thread's event loop. False when the loop has ended and the task was
// dropped.
bool postToMainThread(std::function<void()> task);

// Marks the main loop as ended: later posts are refused.
void mainLoopEnded();

}  // namespace velmo::platform
