/*
 * Feeds a pacer a history of output cycles and checks when it lets the next one run: at once for
 * small output, at the end of the 16 ms cycle after a flood or a burst of small pieces.
 */
#include <gtest/gtest.h>

#include <vector>

#include "commands/cycle_pacer.h"

namespace pimlet {
namespace {

using std::chrono::milliseconds;

struct PacerCase {
    const char* name;
    // Cycles already run: milliseconds after the start, bytes emitted.
    std::vector<std::pair<int, std::size_t>> cycles;
    int now_ms;
    int expected_next_ms;
};

TEST(CyclePacer, RunsSmallOutputAtOnceAndPacesFloods) {
    // In the burst rows, four pieces by 3 ms hold output asked for at 4 back until 16, while three
    // pieces let it go at 4.
    const std::vector<PacerCase> cases = {
        {"the first output goes at once", {}, 5, 5},
        {"a keystroke's second piece goes at once", {{0, 17}}, 3, 3},
        {"a flood waits out the cycle", {{0, 65536}}, 3, 16},
        {"a flood's next cycle is not held once the cycle is over", {{0, 65536}}, 20, 20},
        {"exactly the flood threshold counts as a flood", {{0, CyclePacer::kFloodBytes}}, 1, 16},
        {"small pieces without pause are paced after the burst",
         {{0, 10}, {1, 10}, {2, 10}, {3, 10}},
         4,
         16},
        {"a burst below the limit still goes at once", {{0, 10}, {1, 10}, {2, 10}}, 4, 4},
        {"a new cycle window starts the count again",
         {{0, 10}, {1, 10}, {2, 10}, {3, 10}, {20, 10}},
         21,
         21},
    };
    for (const PacerCase& row : cases) {
        SCOPED_TRACE(row.name);
        // The real clock is never read: times are offsets from a fixed point, so the results do
        // not depend on the machine's speed.
        const auto start = CyclePacer::Clock::time_point{} + std::chrono::hours(1);
        CyclePacer pacer;
        for (const auto& [at, bytes] : row.cycles) pacer.ran(start + milliseconds(at), bytes);
        EXPECT_EQ(pacer.next_cycle(start + milliseconds(row.now_ms)),
                  start + milliseconds(row.expected_next_ms));
    }
}

}  // namespace
}  // namespace pimlet
