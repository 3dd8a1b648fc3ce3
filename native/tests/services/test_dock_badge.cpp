/*
 * Checks the AppleScript text that sets a dock badge and the way it is run. The text is compared
 * directly; the run goes through a small shell script that takes the place of osascript on PATH
 * and writes down its arguments, so the tests work where the real program is absent.
 */
#include <gtest/gtest.h>

#include <string>

#include "services/dock_badge.h"
#include "services/process_test_support.h"

namespace pimlet {
namespace {

using testing::read_file;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_executable;

TEST(DockBadgeAppleScript, ClearsTheBadgeForZeroAndShowsOtherCounts) {
    EXPECT_EQ(dock_badge_apple_script(0),
              R"(tell application "System Events" to tell process "Pimlet" )"
              R"(to set badge of dock tile to "")");
    EXPECT_EQ(dock_badge_apple_script(3),
              R"(tell application "System Events" to tell process "Pimlet" )"
              R"(to set badge of dock tile to "3")");
    // The largest 32-bit unsigned count; passing through a signed type would print it as -1.
    EXPECT_TRUE(dock_badge_apple_script(4294967295u).ends_with("to \"4294967295\""));
}

// A stand-in osascript first on PATH, recording each argument on a line of its own.
class AppleScriptDockBadgeRun : public ::testing::Test {
  protected:
    // Declared before the PATH variable, which is built from it; destruction runs in reverse, so
    // PATH is restored before the directory goes.
    TempDir bin;
    ScopedEnv path{"PATH", bin.path().string() + ":/usr/bin:/bin"};

    void install_osascript(const std::string& exit_code) {
        // The shell's printf repeats its format for each argument, and the redirection empties the
        // file first, so the record holds the latest run.
        write_executable(bin.path() / "osascript", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" +
                                                       (bin.path() / "arguments").string() +
                                                       "'\nexit " + exit_code + "\n");
    }
    std::string recorded_arguments() { return read_file(bin.path() / "arguments"); }
};

TEST_F(AppleScriptDockBadgeRun, RunsOsascriptWithTheScriptAsOneArgument) {
    install_osascript("0");
    AppleScriptDockBadge badge;
    badge.set_count(3);
    // Reading straight after the call relies on set_count returning once the script has finished.
    EXPECT_EQ(recorded_arguments(), "-e\n" + dock_badge_apple_script(3) + "\n");
    badge.set_count(0);
    EXPECT_EQ(recorded_arguments(), "-e\n" + dock_badge_apple_script(0) + "\n");
}

TEST_F(AppleScriptDockBadgeRun, IgnoresAFailingScript) {
    install_osascript("1");
    AppleScriptDockBadge badge;
    EXPECT_NO_THROW(badge.set_count(2));
    // The record shows that the script did run and that its exit code 1 was passed over.
    EXPECT_EQ(recorded_arguments(), "-e\n" + dock_badge_apple_script(2) + "\n");
}

TEST_F(AppleScriptDockBadgeRun, IgnoresAMissingOsascript) {
    // PATH shrinks to a directory where no osascript was installed.
    ScopedEnv empty_path("PATH", bin.path().string());
    AppleScriptDockBadge badge;
    EXPECT_NO_THROW(badge.set_count(5));
}

}  // namespace
}  // namespace pimlet
