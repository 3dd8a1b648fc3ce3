/*
 * Checks two small decisions about debug logging with tables of cases: whether a setting's text
 * turns debugging on, and whether a message is let through regardless of GLib's own filter.
 */
#include "shell/log_writer.h"

#include <gtest/gtest.h>

namespace pimlet::shell {
namespace {

TEST(DebugRequested, AnyValueButEmptyOrZeroTurnsDebugOn) {
    const struct {
        const char* value;
        bool expected;
    } cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true}};
    for (const auto& c : cases) {
        // An unset value is a null pointer, which cannot be printed as text, so the trace gets a
        // name for it.
        SCOPED_TRACE(c.value == nullptr ? "(unset)" : c.value);
        EXPECT_EQ(debug_requested(c.value), c.expected);
    }
}

// The first row is the only one that passes. Each later row changes one input of it, the level,
// the domain or the debug switch, so a failure points at the condition that broke. The domain must
// match in full.
TEST(ForcedThrough, OnlyOurOwnDebugMessagesAndOnlyWhenAskedFor) {
    const struct {
        const char* name;
        GLogLevelFlags level;
        const char* domain;
        bool debug_enabled;
        bool expected;
    } cases[] = {
        {"our debug message, debug on", G_LOG_LEVEL_DEBUG, "pimlet", true, true},
        {"our debug message, debug off", G_LOG_LEVEL_DEBUG, "pimlet", false, false},
        {"a library's debug message stays GLib's to filter", G_LOG_LEVEL_DEBUG, "GLib-GIO", true,
         false},
        {"a message without a domain", G_LOG_LEVEL_DEBUG, nullptr, true, false},
        {"warnings pass GLib's filter anyway", G_LOG_LEVEL_WARNING, "pimlet", true, false},
        {"a domain that merely starts like ours", G_LOG_LEVEL_DEBUG, "pimlet-extra", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(forced_through(c.level, c.domain, c.debug_enabled), c.expected);
    }
}

}  // namespace
}  // namespace pimlet::shell
