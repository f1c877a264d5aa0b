#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace velmo {

// A small fixed set of worker threads that runs posted tasks in the order they were posted.
// Tasks must not block on the main thread; whatever touches a window is posted back there.
class WorkerPool {
  public:
    explicit WorkerPool(std::size_t threads);
    ~WorkerPool();  // finishes the queued tasks, then joins
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void post(std::function<void()> task);

  private:
    void work();

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// The shell's asynchronous runtime, created on first use.
WorkerPool& runtime();

// The updater's one thread, created on first use: checks, downloads and installs run one after the
// other there, apart from the runtime that serves the pages' files.
WorkerPool& updateThread();

}  // namespace velmo
