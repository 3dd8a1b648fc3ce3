/*
 * Collects tasks under a mutex and runs each batch with the mutex released, so a running task can
 * itself call post() without deadlocking.
 */
#include "shell/main_thread_queue.h"

namespace pimlet::shell {

void MainThreadQueue::post(Task task) {
    bool was_empty = false;
    {
        std::lock_guard guard(mutex_);
        was_empty = pending_.empty();
        pending_.push_back(std::move(task));
    }
    if (was_empty) wake_();
}

void MainThreadQueue::run_pending() {
    std::vector<Task> batch;
    {
        std::lock_guard guard(mutex_);
        batch.swap(pending_);
    }
    for (auto& task : batch) task();
}

}  // namespace pimlet::shell
