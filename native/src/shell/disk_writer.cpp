#include "shell/disk_writer.h"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace pimlet::shell {

// Owned together by the writer and its thread, so that a thread left behind on a stuck disk
// still has what it touches after the writer is gone.
struct DiskWriter::Shared {
    std::mutex mutex;
    std::condition_variable wake;      // the thread: work came, or the end
    std::condition_variable progress;  // finish(): a write ran
    std::deque<std::pair<Job, Done>> jobs;
    size_t submitted = 0;
    size_t completed = 0;
    bool closing = false;
    bool abandoned = false;  // nobody waits for the answers any more

    void serve() {
        for (;;) {
            std::pair<Job, Done> next;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return closing || !jobs.empty(); });
                if (jobs.empty()) return;
                next = std::move(jobs.front());
                jobs.pop_front();
            }
            Outcome outcome = run(next.first);
            {
                std::lock_guard guard(mutex);
                if (abandoned) return;
                // Called under the lock, so that it never runs once the writer has let go.
                if (next.second) {
                    try {
                        next.second(outcome);
                    } catch (...) {
                        // The caller's callback; the writes go on without it.
                    }
                }
                ++completed;
            }
            progress.notify_all();
        }
    }

    static Outcome run(const Job& job) {
        try {
            return job();
        } catch (const std::exception& error) {
            return std::unexpected(std::string("cannot write: ") + error.what());
        } catch (...) {
            return std::unexpected(std::string("cannot write"));
        }
    }
};

DiskWriter::DiskWriter() : shared_(std::make_shared<Shared>()) {
    std::thread([shared = shared_] {
        // Named, so that a trace of the process tells its writes from the main thread's.
        pthread_setname_np(pthread_self(), "pimlet-writer");
        shared->serve();
    }).detach();
}

DiskWriter::~DiskWriter() {
    (void)finish(kFinishLimit);
    std::lock_guard guard(shared_->mutex);
    shared_->closing = true;
    shared_->abandoned = true;
    shared_->jobs.clear();
    shared_->wake.notify_all();
}

void DiskWriter::submit(Job job, Done done) {
    {
        std::lock_guard guard(shared_->mutex);
        shared_->jobs.emplace_back(std::move(job), std::move(done));
        ++shared_->submitted;
    }
    shared_->wake.notify_one();
}

bool DiskWriter::finish(std::chrono::milliseconds limit) {
    std::unique_lock lock(shared_->mutex);
    const size_t target = shared_->submitted;
    return shared_->progress.wait_for(lock, limit, [&] { return shared_->completed >= target; });
}

}  // namespace pimlet::shell
