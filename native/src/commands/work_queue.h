#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace pimlet {

// A first-in first-out queue of tasks served by a fixed set of worker threads. With one worker
// the tasks run one at a time in the order they were pushed.
class WorkQueue {
  public:
    using Task = std::function<void()>;

    explicit WorkQueue(size_t workers);
    // Runs every task already pushed, then joins the workers.
    ~WorkQueue();
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    // A task must not throw: an escaping exception would end the process.
    void push(Task task);

  private:
    void serve();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    bool closing_ = false;
    // Declared last: the workers start once everything they touch exists.
    std::vector<std::jthread> workers_;
};

}  // namespace pimlet
