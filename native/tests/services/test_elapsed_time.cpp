#include <gtest/gtest.h>

#include "services/elapsed_time.h"

namespace pimlet {
namespace {

TEST(ElapsedTime, ReadsEveryFormPsWritesAndForgivesMalformedFields) {
    struct Case {
        std::string_view field;
        uint64_t seconds;
    };
    const Case cases[] = {
        {"05", 5},
        {"01:02", 62},
        {"01:02:03", 3723},
        {"2-01:02:03", 2 * 86400 + 3723},
        {"09:03", 543},
        {"123-00:00:00", 123 * 86400},
        // A day count that is not a number counts as nothing; the clock still counts.
        {"x-01:02", 62},
        {"-01:02", 62},
        // Four clock pieces are no known form.
        {"1:2:3:4", 0},
        {"", 0},
        {"abc", 0},
        // Pieces that are not numbers are dropped before counting.
        {"01:xx:03", 63},
        {"1-", 86400},
        {"+7", 7},
        // Overflowing values saturate instead of wrapping into a young age.
        {"99999999999999999-00:00:00", UINT64_MAX},
        {"18446744073709551615:00:00", UINT64_MAX},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_elapsed_seconds(c.field), c.seconds) << "field \"" << c.field << "\"";
    }
}

}  // namespace
}  // namespace pimlet
