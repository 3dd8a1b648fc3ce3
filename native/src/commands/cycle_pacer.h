#pragma once

#include <chrono>
#include <cstddef>

namespace pimlet {

// When the output pump may run its next cycle once output has arrived. A cycle that carried a
// flood's worth makes the next wait out kCycle, so a flooding program gets one event per frame.
// Small output (the answer to a keystroke, which often comes in two or three pieces a few
// milliseconds apart) goes at once, up to kBurst cycles within one kCycle; beyond that, a
// program that writes small pieces without pause is paced like a flood.
class CyclePacer {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kCycle{16};
    static constexpr int kBurst = 4;
    static constexpr std::size_t kFloodBytes = 4096;

    // A cycle that emitted `bytes` of output ran at `at`.
    void ran(Clock::time_point at, std::size_t bytes);
    // The earliest time the next cycle may run, for output that has arrived by `now`.
    [[nodiscard]] Clock::time_point next_cycle(Clock::time_point now) const;

  private:
    Clock::time_point last_{};
    bool last_was_flood_ = false;
    Clock::time_point window_start_{};
    int cycles_in_window_ = 0;
};

}  // namespace pimlet
