/*
 * Runs real programs, mostly small sh scripts, through run_program and checks what comes back. A
 * started program yields a result with both output streams, an optional exit status and a timeout
 * flag; one that cannot start yields an errno value instead. RunOptions carries the working
 * directory, extra environment entries and the time limit. The scripts need a POSIX shell, and the
 * descriptor test needs /proc.
 */
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "support/subprocess.h"

namespace pimlet {
namespace {

TEST(RunProgram, CapturesStandardOutputAndErrorApartWithTheExitStatus) {
    auto run = run_program({"sh", "-c", "printf out; printf err >&2; exit 3"});
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->standard_output, "out");
    EXPECT_EQ(run->standard_error, "err");
    EXPECT_EQ(run->exit_status, 3);
    EXPECT_FALSE(run->succeeded());
}

TEST(RunProgram, ReportsNoExitStatusWhenASignalEndsTheProgram) {
    // The shell sends the signal to itself, so it never exits with a code and the status stays
    // empty.
    auto run = run_program({"sh", "-c", "kill -TERM $$"});
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->exit_status, std::nullopt);
}

TEST(RunProgram, DrainsLargeOutputOnBothStreamsWithoutStalling) {
    // Far more than a pipe buffer on each stream: reading only one of them would deadlock.
    auto run =
        run_program({"sh", "-c", "head -c 1000000 /dev/zero; head -c 1000000 /dev/zero >&2"});
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->standard_output.size(), 1000000u);
    EXPECT_EQ(run->standard_error.size(), 1000000u);
}

// The descriptors a child of this process keeps: the three streams and whatever this process
// itself inherited without close-on-exec (a test runner may pass some down).
std::set<std::string> descriptors_a_child_keeps() {
    std::set<std::string> kept = {"0", "1", "2"};
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const std::string name = entry.path().filename().string();
        // Descriptors marked close-on-exec vanish when the child starts its program, so they are
        // not expected there. A negative result means the descriptor could not be queried, and it
        // is skipped.
        const int flags = fcntl(std::stoi(name), F_GETFD);
        if (flags >= 0 && (flags & FD_CLOEXEC) == 0) kept.insert(name);
    }
    return kept;
}

TEST(RunProgram, GivesTheChildEmptyStandardInputAndNoDescriptorsOfItsOwn) {
    const std::set<std::string> expected = descriptors_a_child_keeps();
    // With empty input cat ends at once and prints nothing; any inherited input would show up as
    // extra names in the set. The listing is for $$, the shell that run_program started.
    auto run = run_program({"sh", "-c", "cat; ls /proc/$$/fd"});
    ASSERT_TRUE(run.has_value());
    std::set<std::string> listed;
    std::istringstream lines(run->standard_output);
    for (std::string line; std::getline(lines, line);) listed.insert(line);
    EXPECT_EQ(listed, expected);
}

TEST(RunProgram, RunsInTheGivenWorkingDirectory) {
    RunOptions options;
    options.cwd = "/";
    auto run = run_program({"pwd"}, options);
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->standard_output, "/\n");
}

TEST(RunProgram, FailsWithTheStartErrorForAMissingProgramOrDirectory) {
    // A missing program and a missing working directory give the same ENOENT, so the code alone
    // does not tell them apart. An empty argument list gives EINVAL.
    EXPECT_EQ(run_program({"pimlet-no-such-program"}).error(), ENOENT);
    RunOptions options;
    options.cwd = "/pimlet-no-such-directory";
    EXPECT_EQ(run_program({"pwd"}, options).error(), ENOENT);
    EXPECT_EQ(run_program({}).error(), EINVAL);
}

TEST(RunProgram, PassesArgumentsUnchangedWithoutAShell) {
    // The printf program reuses its format for each remaining argument, so three arguments give
    // three fields. A shell in between would have expanded $HOME and the star.
    auto run = run_program({"printf", "%s|", "a b", "$HOME", "*"});
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->standard_output, "a b|$HOME|*|");
}

}  // namespace
}  // namespace pimlet

namespace pimlet {
namespace {

TEST(RunProgram, ReplacesAndAddsEnvironmentEntriesForTheChildOnly) {
    setenv("PIMLET_TEST_KEPT", "kept", 1);
    setenv("PIMLET_TEST_REPLACED", "old", 1);
    RunOptions options;
    // The output ends in 1 because grep counts the entries for the replaced name: the new value
    // must take the place of the old one, not sit beside it as a duplicate.
    options.environment = {"PIMLET_TEST_REPLACED=new", "PIMLET_TEST_ADDED=added"};
    auto run = run_program({"sh", "-c",
                            "printf '%s %s %s' \"$PIMLET_TEST_KEPT\" \"$PIMLET_TEST_REPLACED\" "
                            "\"$PIMLET_TEST_ADDED\"; env | grep -c '^PIMLET_TEST_REPLACED='"},
                           options);
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->standard_output, "kept new added1\n");
    EXPECT_STREQ(getenv("PIMLET_TEST_REPLACED"), "old");
}

TEST(RunProgram, EndsAProgramAndItsChildrenPastTheTimeLimit) {
    RunOptions options;
    options.time_limit = std::chrono::milliseconds(300);
    // The grandchild holds the output pipe open: the limit must end it too, or the read waits.
    auto run = run_program({"sh", "-c", "sleep 30 & printf started; wait"}, options);
    ASSERT_TRUE(run.has_value());
    // Text written before the limit is kept, and the status is empty as for a program ended by a
    // signal.
    EXPECT_TRUE(run->timed_out);
    EXPECT_EQ(run->exit_status, std::nullopt);
    EXPECT_EQ(run->standard_output, "started");

    // The same limit must not mark a program that finishes in time.
    auto quick = run_program({"sh", "-c", "printf done"}, options);
    ASSERT_TRUE(quick.has_value());
    EXPECT_FALSE(quick->timed_out);
    EXPECT_EQ(quick->standard_output, "done");
}

}  // namespace
}  // namespace pimlet
