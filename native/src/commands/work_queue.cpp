/*
 * Worker threads loop in serve, sleeping until push adds a task or the destructor sets closing_;
 * both changes happen under mutex_, so a worker about to sleep cannot miss one.
 */
#include "commands/work_queue.h"

namespace pimlet {

WorkQueue::WorkQueue(size_t workers) {
    workers_.reserve(workers);
    for (size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { serve(); });
}

WorkQueue::~WorkQueue() {
    {
        std::lock_guard guard(mutex_);
        closing_ = true;
    }
    wake_.notify_all();
    workers_.clear();  // joins
}

void WorkQueue::push(Task task) {
    {
        std::lock_guard guard(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void WorkQueue::serve() {
    for (;;) {
        Task task;
        {
            std::unique_lock lock(mutex_);
            // Closing alone does not end a worker: with three tasks left, those three are still
            // taken first.
            wake_.wait(lock, [this] { return closing_ || !tasks_.empty(); });
            if (tasks_.empty()) return;  // closing, and nothing left to run
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // Runs with the mutex released, so other workers continue and a task may itself push.
        task();
    }
}

}  // namespace pimlet
