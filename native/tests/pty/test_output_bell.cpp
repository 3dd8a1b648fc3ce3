#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "pty/doorbell.h"
#include "pty_test_support.h"

namespace pimlet {
namespace {

using namespace std::chrono_literals;

// Longer than any of these waits needs; a wait that runs out means a ring was lost.
constexpr auto kPatience = 10s;

// A ring that comes while nobody waits must wake the next wait, or output that arrives just
// before the collector goes to sleep would wait for the collector's next look.
TEST(Doorbell, KeepsARingForTheNextWaitAndForgetsItAfterwards) {
    Doorbell bell;
    std::stop_source stop;
    bell.ring();
    EXPECT_TRUE(bell.wait(stop.get_token(), kPatience));
    EXPECT_FALSE(bell.wait(stop.get_token(), 10ms));
}

TEST(Doorbell, WakesAWaitFromAnotherThreadAndEndsOneAtAStop) {
    Doorbell bell;
    std::stop_source stop;
    std::jthread ringer([&] {
        std::this_thread::sleep_for(20ms);
        bell.ring();
    });
    EXPECT_TRUE(bell.wait(stop.get_token(), kPatience));
    std::jthread stopper([&] {
        std::this_thread::sleep_for(20ms);
        stop.request_stop();
    });
    EXPECT_FALSE(bell.wait(stop.get_token(), kPatience));
}

// The collector sleeps on this bell while nothing happens: a terminal that queues output
// without ringing, or whose shell ends without a ring, would be heard only much later.
TEST(PtyManagerOutputBell, IsRungWhenATerminalHasOutputAndWhenItsShellEnds) {
    testing::ShellHome setup;
    PtyManager ptys;
    auto id = ptys.create_in(80, 24, {});
    ASSERT_TRUE(id.has_value()) << id.error();
    (void)testing::read_until(ptys, *id, "$", 10s);
    std::this_thread::sleep_for(100ms);
    (void)ptys.read_all();
    std::stop_source stop;
    while (ptys.output_bell().wait(stop.get_token(), 50ms)) {
        // Rings of the start-up's output, already collected.
    }

    ASSERT_TRUE(ptys.write(*id, "echo rung-for-output\n").has_value());
    EXPECT_TRUE(ptys.output_bell().wait(stop.get_token(), kPatience));
    EXPECT_NE(testing::read_until(ptys, *id, "rung-for-output\r\n").find("rung-for-output"), std::string::npos);
    while (ptys.output_bell().wait(stop.get_token(), 50ms)) {
    }

    ASSERT_TRUE(ptys.write(*id, "exit 3\n").has_value());
    // After each ring the shell is looked for as the collector does while it lingers: the last
    // ring, at the end of the reading, can come a moment before the shell can be reaped.
    std::vector<ExitRecord> exits;
    while (exits.empty()) {
        ASSERT_TRUE(ptys.output_bell().wait(stop.get_token(), kPatience)) << "no ring for the end";
        (void)ptys.read_all();
        for (int look = 0; look < 100 && exits.empty(); ++look) {
            exits = ptys.check_exited();
            if (exits.empty()) std::this_thread::sleep_for(5ms);
        }
    }
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].code, 3u);
}

}  // namespace
}  // namespace pimlet
