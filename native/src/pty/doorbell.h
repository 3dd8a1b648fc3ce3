#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace pimlet {

// Wakes a sleeping consumer when a producer has something for it. A ring while nobody waits is
// kept for the next wait, so none is lost between the consumer's last look and its sleep.
// Any thread.
class Doorbell {
public:
    void ring() {
        {
            std::lock_guard guard(mutex_);
            rung_ = true;
        }
        bell_.notify_one();
    }

    // Waits until rung, until `limit` has passed or until a stop is asked for; answers whether
    // it was rung.
    bool wait(std::stop_token stop, std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        const bool rung = bell_.wait_for(lock, stop, limit, [this] { return rung_; });
        rung_ = false;
        return rung;
    }

private:
    std::mutex mutex_;
    std::condition_variable_any bell_;
    bool rung_ = false;
};

}  // namespace pimlet
