#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace pimlet::shell {

// Hands work from any thread to the GTK main thread. `post` queues a task and calls `wake`
// only when the queue was empty, so a burst of output events costs one wake-up; the main
// thread then runs everything queued, in order, with `run_pending`.
class MainThreadQueue {
  public:
    using Task = std::function<void()>;

    explicit MainThreadQueue(std::function<void()> wake) : wake_(std::move(wake)) {}

    // Any thread.
    void post(Task task);

    // Main thread only. Tasks posted while it runs wait for the next wake-up.
    void run_pending();

  private:
    std::function<void()> wake_;
    std::mutex mutex_;
    std::vector<Task> pending_;
};

}  // namespace pimlet::shell
