#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "services/roots_with_children.h"

namespace pimlet {
namespace {

// A child of this test that waits for its end and has no child itself.
class WaitingChild {
  public:
    WaitingChild() : pid_(fork()) {
        if (pid_ == 0) {
            pause();
            _exit(0);
        }
    }
    ~WaitingChild() { end(); }
    WaitingChild(const WaitingChild&) = delete;
    WaitingChild& operator=(const WaitingChild&) = delete;

    [[nodiscard]] uint32_t pid() const { return static_cast<uint32_t>(pid_); }
    void end() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_;
};

// Guards the scan's shortcut: a shell that runs something must never be left out (its programs
// would vanish from the list), and one that cannot be read must go to the tools.
TEST(RootsWithChildren, KeepsAShellWithAChildAndOneThatCannotBeReadAndDropsAChildlessOne) {
    WaitingChild child;
    ASSERT_GT(child.pid(), 0u);
    WaitingChild gone;
    const uint32_t gone_pid = gone.pid();
    gone.end();
    const auto self = static_cast<uint32_t>(getpid());

    TerminalRoots kept =
        roots_with_children({{"busy", self}, {"idle", child.pid()}, {"gone", gone_pid}});

    EXPECT_EQ(kept, (TerminalRoots{{"busy", self}, {"gone", gone_pid}}));
}

TEST(RootsWithChildren, LeavesNothingToScanWhenNoShellRunsAnything) {
    WaitingChild first;
    WaitingChild second;
    EXPECT_TRUE(roots_with_children({{"a", first.pid()}, {"b", second.pid()}}).empty());
}

}  // namespace
}  // namespace pimlet
