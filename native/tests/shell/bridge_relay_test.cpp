/*
 * Checks that an origin becomes a pattern for its scheme and host on any path, and that one
 * without a scheme or host gives none.
 */
#include "shell/bridge_relay.h"

#include <gtest/gtest.h>

namespace pimlet::shell {
namespace {

TEST(PagePatternOf, MatchesTheOriginsHostOnAnyPath) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"pimlet://app", "pimlet://app/*"},
        {"http://localhost:5173", "http://localhost/*"},
        {"http://127.0.0.1:5173", "http://127.0.0.1/*"},
        {"http://[::1]:5173", "http://[::1]/*"},
        {"http://[::1]", "http://[::1]/*"},
        {"", std::nullopt},
        {"pimlet://", std::nullopt},
        {"pimlet://:80", std::nullopt},
        {"://app", std::nullopt},
        {"app", std::nullopt},
    };
    for (const auto& [origin, pattern] : cases)
        EXPECT_EQ(page_pattern_of(origin), pattern) << origin;
}

}  // namespace
}  // namespace pimlet::shell
