/*
 * Pins the stepping between zoom levels and the filtering of saved ones. Stepping accepts a
 * current value between two levels, whereas a saved value must nearly match a level or it becomes
 * 1.0.
 */
#include "shell/zoom_levels.h"

#include <gtest/gtest.h>

namespace pimlet::shell {
namespace {

TEST(ZoomLevels, StepsInAndOutThroughTheBrowsersLevels) {
    struct Case {
        double current;
        ZoomStep step;
        double expected;
    };
    // At 3.0 and 0.5 a further step stays put. From 1.2 a step goes to the neighbouring level,
    // 1.25 or 1.1, and 1.1000004 counts as 1.1, so it moves on to 1.25.
    const Case cases[] = {
        {1.0, ZoomStep::in, 1.1},    {1.1, ZoomStep::in, 1.25},    {1.0, ZoomStep::out, 0.9},
        {0.9, ZoomStep::out, 0.8},   {3.0, ZoomStep::in, 3.0},     {0.5, ZoomStep::out, 0.5},
        {1.2, ZoomStep::in, 1.25},   {1.2, ZoomStep::out, 1.1},    {1.1000004, ZoomStep::in, 1.25},
        {2.5, ZoomStep::reset, 1.0}, {0.67, ZoomStep::reset, 1.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(next_zoom_level(c.current, c.step), c.expected)
            << c.current << " step " << static_cast<int>(c.step);
    }
}

TEST(ZoomLevels, ASavedLevelIsOneOfTheStepsOrThePagesOwnSize) {
    EXPECT_DOUBLE_EQ(saved_zoom_level(1.25), 1.25);
    EXPECT_DOUBLE_EQ(saved_zoom_level(1.2500001), 1.25);
    EXPECT_DOUBLE_EQ(saved_zoom_level(1.3), 1.0);
    EXPECT_DOUBLE_EQ(saved_zoom_level(40.0), 1.0);
    EXPECT_DOUBLE_EQ(saved_zoom_level(-1.0), 1.0);
}

}  // namespace
}  // namespace pimlet::shell
