#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace pimlet {

// Raised by a terminal's reader when output arrives into an empty queue, so the one who hands
// output on can do so at once instead of at its next round: the first output after a quiet
// moment (the answer to a keystroke) is then not held back by the round's length.
class OutputSignal {
  public:
    void raise();
    // Waits until the signal is raised, the deadline passes or a stop is requested; answers
    // whether it was raised, and lowers it.
    [[nodiscard]] bool wait_until(std::stop_token stop,
                                  std::chrono::steady_clock::time_point deadline);

  private:
    std::mutex mutex_;
    std::condition_variable_any raised_changed_;
    bool raised_ = false;
};

}  // namespace pimlet
