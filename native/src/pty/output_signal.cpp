/*
 * Wakes a waiting thread through one flag under mutex_; several raises before a wait count as one.
 */
#include "pty/output_signal.h"

#include <utility>

namespace pimlet {

void OutputSignal::raise() {
    {
        std::lock_guard guard(mutex_);
        raised_ = true;
    }
    raised_changed_.notify_all();
}

bool OutputSignal::wait_until(std::stop_token stop,
                              std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    (void)raised_changed_.wait_until(lock, stop, deadline, [this] { return raised_; });
    // Reading and lowering happen under the same lock, so a later raise stays for the next wait.
    return std::exchange(raised_, false);
}

}  // namespace pimlet
