/*
 * Remembers the latest cycle and a count per window, and derives the next permitted time from
 * them.
 */
#include "commands/cycle_pacer.h"

#include <algorithm>

namespace pimlet {

void CyclePacer::ran(Clock::time_point at, std::size_t bytes) {
    last_ = at;
    last_was_flood_ = bytes >= kFloodBytes;
    if (at - window_start_ >= kCycle) {
        window_start_ = at;
        cycles_in_window_ = 0;
    }
    ++cycles_in_window_;
}

CyclePacer::Clock::time_point CyclePacer::next_cycle(Clock::time_point now) const {
    if (last_was_flood_) return std::max(now, last_ + kCycle);
    // A fifth cycle within 16 ms of the window's start waits for its end.
    if (cycles_in_window_ >= kBurst) return std::max(now, window_start_ + kCycle);
    return now;
}

}  // namespace pimlet
