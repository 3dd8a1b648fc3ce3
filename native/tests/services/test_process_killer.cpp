/*
 * Checks kill_process against real children and against a PATH under the test's control. The
 * signal test starts a sleep, has kill_process end it and reads from waitpid which signal did it.
 * The refusal and start-failure tests change PATH for their own scope, so that a logging script,
 * or nothing at all, stands where the kill tool would be found.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "process_test_support.h"
#include "services/process_scanner.h"

extern char** environ;

namespace pimlet {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

// A real `sleep` child of the test, reaped (killed first if still running) when it goes away.
class SleepingChild {
  public:
    SleepingChild() {
        char arg0[] = "sleep";
        char arg1[] = "300";
        char* argv[] = {arg0, arg1, nullptr};
        // posix_spawnp returns its error instead of setting errno, and after a failure the pid it
        // was given to fill is unspecified, hence the reset to -1.
        if (posix_spawnp(&pid_, "sleep", nullptr, nullptr, argv, environ) != 0) pid_ = -1;
    }
    ~SleepingChild() {
        // Both checks guard the kill: pid -1 would signal every process the test may signal, and a
        // pid already reaped may belong to another process.
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    SleepingChild(const SleepingChild&) = delete;
    SleepingChild& operator=(const SleepingChild&) = delete;

    [[nodiscard]] pid_t pid() const { return pid_; }

    // The signal that ended the child, or 0 if it ended otherwise.
    int wait_for_end_signal() {
        int status = 0;
        // Blocks until the child ends. If kill_process sent nothing, the sleep would run out its
        // 300 seconds, exit normally and give 0.
        if (waitpid(pid_, &status, 0) != pid_) return 0;
        reaped_ = true;
        return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }

  private:
    pid_t pid_ = -1;
    bool reaped_ = false;
};

TEST(KillProcess, SendsTerminateOrWhenForcedKillToThatOneProcess) {
    struct Case {
        bool force;
        int signal;
    };
    for (const Case& c : {Case{false, SIGTERM}, Case{true, SIGKILL}}) {
        SleepingChild child;
        ASSERT_GT(child.pid(), 0);
        auto result = kill_process(static_cast<uint32_t>(child.pid()), c.force);
        EXPECT_TRUE(result.has_value()) << (result ? "" : result.error());
        EXPECT_EQ(child.wait_for_end_signal(), c.signal) << "force " << c.force;
    }
}

TEST(KillProcess, APidThatDoesNotExistStillSucceeds) {
    // Linux never hands out pids this large (PID_MAX_LIMIT is 4194304).
    EXPECT_TRUE(kill_process(2147483647u, false).has_value());
    EXPECT_TRUE(kill_process(2147483647u, true).has_value());
}

TEST(KillProcess, PidsThatKillWouldReadAsProcessGroupsAreRefusedWithoutRunningIt) {
    TempDir bin;
    std::filesystem::path log = bin.path() / "runs.log";
    testing::write_executable(bin.path() / "kill",
                              "#!/bin/sh\necho \"$*\" >> '" + log.string() + "'\n");
    ScopedEnv path("PATH", bin.path().string());

    // To kill, 0 means the caller's own process group. The others turn negative as a signed 32-bit
    // pid: 4294967295 becomes -1 and 4294967294 becomes -2, which is group 2.
    for (uint32_t pid : {0u, 2147483648u, 4294967294u, 4294967295u}) {
        auto result = kill_process(pid, false);
        ASSERT_FALSE(result.has_value()) << pid;
        EXPECT_EQ(result.error(), kKillProcessRefusal) << pid;
    }
    // The script creates the log on its first run, so a missing log shows that the refusal came
    // before any start.
    EXPECT_FALSE(std::filesystem::exists(log));
}

TEST(KillProcess, AKillToolThatCannotStartFailsWithTheSystemsText) {
    TempDir empty;
    ScopedEnv path("PATH", empty.path().string());

    auto result = kill_process(2147483647u, false);

    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace pimlet
