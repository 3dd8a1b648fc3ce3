/*
 * Finds the neighbour of a zoom level by scanning one table, upwards for zooming in and downwards
 * for zooming out. The first match is the nearest step only because the table is ascending.
 */
#include "shell/zoom_levels.h"

#include <array>
#include <cmath>

namespace pimlet::shell {
namespace {

constexpr std::array kLevels = {0.5,  0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                1.25, 1.5,  1.75, 2.0, 2.5, 3.0};
// Levels come back from JSON and from WebKit as doubles: "the same step" allows for rounding.
constexpr double kSameLevel = 0.001;

}  // namespace

double next_zoom_level(double current, ZoomStep step) {
    switch (step) {
        case ZoomStep::reset:
            return 1.0;
        case ZoomStep::in:
            for (const double level : kLevels) {
                // The margin keeps a rounded level from matching its own step: 1.0999999 goes to
                // 1.25, not to 1.1.
                if (level > current + kSameLevel) return level;
            }
            return kLevels.back();
        case ZoomStep::out:
            for (auto level = kLevels.rbegin(); level != kLevels.rend(); ++level) {
                if (*level < current - kSameLevel) return *level;
            }
            return kLevels.front();
    }
    return 1.0;
}

double saved_zoom_level(double level) {
    for (const double step : kLevels) {
        // Answers the table's own value: 0.6700001 becomes 0.67, while 0.7 matches nothing.
        if (std::abs(step - level) < kSameLevel) return step;
    }
    return 1.0;
}

}  // namespace pimlet::shell
