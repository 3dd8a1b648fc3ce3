#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/kcmp.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "pty_test_support.h"

namespace pimlet {
namespace {

using namespace std::chrono_literals;

std::vector<int> descriptors_of(pid_t pid) {
    std::vector<int> fds;
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        fds.push_back(std::stoi(entry.path().filename()));
    }
    std::sort(fds.begin(), fds.end());
    return fds;
}

std::string target_of(pid_t pid, int fd) {
    std::error_code error;
    return std::filesystem::read_symlink(
               "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), error)
        .string();
}

// True when the two descriptors are one open file: the same description, shared, not merely
// the same path.
bool same_open_file(pid_t a, int fd_a, pid_t b, int fd_b) {
    return syscall(SYS_kcmp, a, b, KCMP_FILE, fd_a, fd_b) == 0;
}

// The promise: a new tab's shell holds its terminal as 0, 1 and 2 and what it opened itself,
// never a descriptor of the app, even one the app opened without close-on-exec.
TEST(ShellDescriptors, ANewShellHoldsNoDescriptorOfTheApp) {
    testing::ShellHome setup;
    // Descriptors of every kind, opened as a careless library would: inherited across exec.
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    int sockets[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    const int leaky[] = {::open("/dev/null", O_RDONLY),
                         ::open("/etc/hostname", O_RDONLY),
                         pipe_ends[0],
                         pipe_ends[1],
                         sockets[0],
                         sockets[1],
                         eventfd(0, 0),
                         ::open(".", O_RDONLY | O_DIRECTORY)};
    for (int fd : leaky) ASSERT_GE(fd, 3);
    // The comparison itself works here: a descriptor is its own open file, its dup too.
    int copy = ::dup(leaky[0]);
    ASSERT_TRUE(same_open_file(getpid(), leaky[0], getpid(), copy)) << "kcmp: " << errno;
    ASSERT_FALSE(same_open_file(getpid(), leaky[0], getpid(), leaky[1]));
    ::close(copy);

    const std::string shells[] = {"/bin/bash", "/bin/sh", "/usr/bin/zsh", "/usr/bin/fish"};
    int checked = 0;
    for (const std::string& shell : shells) {
        if (!std::filesystem::exists(shell)) continue;
        testing::ScopedEnv shell_env("SHELL", shell);
        PtyManager ptys;
        auto id = ptys.create_in(80, 24, std::nullopt);
        ASSERT_TRUE(id.has_value()) << shell << ": " << id.error();
        const auto pid = static_cast<pid_t>(ptys.child_pids().front().second);
        // The shell is up once it has printed its first prompt; the login files have run then.
        testing::read_until(ptys, *id, "never", 1500ms);

        const std::vector<int> theirs = descriptors_of(pid);
        const std::vector<int> ours = descriptors_of(getpid());
        const std::string terminal = target_of(pid, 0);
        EXPECT_TRUE(terminal.starts_with("/dev/pts/")) << shell << ": " << terminal;
        std::string listing;
        for (int fd : theirs) {
            listing += " " + std::to_string(fd) + "->" + target_of(pid, fd);
            for (int own : ours) {
                EXPECT_FALSE(same_open_file(pid, fd, getpid(), own))
                    << shell << ": its descriptor " << fd << " is the app's " << own << " ("
                    << target_of(getpid(), own) << ")";
            }
        }
        for (int fd : {0, 1, 2}) EXPECT_EQ(target_of(pid, fd), terminal) << shell;
        std::printf("[ figures  ] %s holds %zu descriptors, none of the app's %zu:%s\n",
                    shell.c_str(), theirs.size(), ours.size(), listing.c_str());
        ++checked;
    }
    EXPECT_GE(checked, 2);
    for (int fd : leaky) ::close(fd);
}

}  // namespace
}  // namespace pimlet
