#include "pty/pty_spawn.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "support/os_error.h"

namespace pimlet {
namespace {

// The pointers borrow the strings' storage, so the vector passed in must stay alive and unchanged
// until the exec.
std::vector<char*> null_terminated(const std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (const auto& s : strings) pointers.push_back(const_cast<char*>(s.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// Runs in the forked child: only async-signal-safe calls. Never returns.
[[noreturn]] void exec_child(int secondary, int error_pipe, const char* program, char* const* argv,
                             char* const* envp, const char* directory) {
    auto fail = [error_pipe](int error) {
        ssize_t ignored = ::write(error_pipe, &error, sizeof error);
        (void)ignored;
        _exit(127);
    };
    // Default dispositions for every signal: ignored signals survive exec otherwise, and a shell
    // that inherits an ignored SIGPIPE or SIGINT misbehaves in ways users cannot explain.
    // The C library refuses to touch the real-time signals it reserves for itself, yet an
    // ignored one is inherited all the same; the kernel's call resets them too.
    struct KernelSigaction {
        void (*handler)(int);
        unsigned long flags;
        void (*restorer)();
        uint64_t mask;
    } default_action{SIG_DFL, 0, nullptr, 0};
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig != SIGKILL && sig != SIGSTOP) {
            // The kernel checks the size of the mask it is given, here 8 bytes, one bit for each
            // of 64 signals.
            syscall(SYS_rt_sigaction, sig, &default_action, nullptr, sizeof default_action.mask);
        }
    }
    // The signal mask also survives exec, so a signal blocked in the forking thread would stay
    // blocked in the shell.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);

    // Only a session leader can acquire a controlling terminal, so setsid has to come before
    // TIOCSCTTY.
    if (setsid() < 0) fail(errno);
    if (ioctl(secondary, TIOCSCTTY, 0) < 0) fail(errno);
    // The copies dup2 makes do not carry close-on-exec, so they stay open in the shell while the
    // original closes.
    for (int fd = 0; fd < 3; ++fd) {
        if (dup2(secondary, fd) < 0) fail(errno);
    }
    // Descriptors opened by libraries without close-on-exec must not reach the shell either.
    if (syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        // For kernels that refuse the call above. Descriptors are marked, not closed, because the
        // error pipe must still work if chdir or execve fails.
        for (int fd = 3; fd < 65536; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    if (chdir(directory) < 0) fail(errno);
    execve(program, argv, envp);
    fail(errno);
    _exit(127);
}

}  // namespace

std::expected<SpawnedShell, std::string> spawn_shell_on_pty(uint16_t cols, uint16_t rows,
                                                            const LaunchPlan& plan) {
    UniqueFd master(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!master) return std::unexpected(failed_call_text("openpty", errno));
    if (grantpt(master.get()) != 0) return std::unexpected(failed_call_text("grantpt", errno));
    if (unlockpt(master.get()) != 0) return std::unexpected(failed_call_text("unlockpt", errno));
    char name[PATH_MAX];
    if (int error = ptsname_r(master.get(), name, sizeof name); error != 0) {
        return std::unexpected(failed_call_text("ptsname", error));
    }
    UniqueFd secondary(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!secondary) return std::unexpected(failed_call_text("open " + std::string(name), errno));

    winsize size{};
    size.ws_col = cols;
    size.ws_row = rows;
    if (ioctl(master.get(), TIOCSWINSZ, &size) != 0) {
        return std::unexpected(failed_call_text("ioctl(TIOCSWINSZ)", errno));
    }

    std::vector<std::string> argv_strings = {plan.argument_zero};
    argv_strings.insert(argv_strings.end(), plan.arguments.begin(), plan.arguments.end());
    std::vector<char*> argv = null_terminated(argv_strings);
    std::vector<char*> envp = null_terminated(plan.environment);

    int error_pipe[2];
    if (pipe2(error_pipe, O_CLOEXEC) != 0) return std::unexpected(failed_call_text("pipe", errno));
    UniqueFd error_read(error_pipe[0]);
    UniqueFd error_write(error_pipe[1]);

    pid_t pid = fork();
    if (pid < 0) return std::unexpected(failed_call_text("fork", errno));
    if (pid == 0) {
        exec_child(secondary.get(), error_write.get(), plan.program.c_str(), argv.data(),
                   envp.data(), plan.working_directory.c_str());
    }

    error_write.reset();
    secondary.reset();
    int child_error = 0;
    ssize_t got;
    do {
        got = ::read(error_read.get(), &child_error, sizeof child_error);
    } while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof child_error)) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return std::unexpected(failed_call_text("spawn " + plan.program, child_error));
    }

    int flags = fcntl(master.get(), F_GETFL);
    if (flags < 0 || fcntl(master.get(), F_SETFL, flags | O_NONBLOCK) != 0) {
        int error = errno;
        kill(pid, SIGKILL);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return std::unexpected(failed_call_text("fcntl(O_NONBLOCK)", error));
    }
    return SpawnedShell{std::move(master), pid, name};
}

}  // namespace pimlet
