/*
 * Starts other programs in two ways. run_program() spawns a child, drains its output pipes when
 * capturing, kills its process group once a deadline passes, and then reaps it. start_detached()
 * forks twice and learns of a failed exec through a pipe. Both build the argument array before the
 * child exists, and its pointers lead into the caller's strings, which must stay unchanged until
 * the start is done. Failures to start come back as errno values, while a program's own failure
 * shows only in its exit status.
 */
#include "support/subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "support/environment_entry.h"
#include "support/unique_fd.h"

extern char** environ;

namespace pimlet {
namespace {

// posix_spawn file actions and attributes, released however the spawn ends.
struct SpawnSetup {
    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attributes{};
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    // A copy would destroy the same actions and attributes a second time.
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

using Clock = std::chrono::steady_clock;

// Milliseconds left until `deadline` for poll: -1 without one.
int poll_timeout(const std::optional<Clock::time_point>& deadline) {
    if (!deadline) return -1;
    // Rounded up: with 0.4 ms left poll waits 1 ms, where a 0 would make drain() report the
    // deadline as passed too early.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left);
}

// Reads both pipes until both reach end of file, so that neither can fill up and stall the child.
// False when the deadline passed first.
bool drain(UniqueFd& out_fd, UniqueFd& err_fd, RunResult& result,
           const std::optional<Clock::time_point>& deadline) {
    char buffer[16384];
    pollfd fds[2] = {{out_fd.get(), POLLIN, 0}, {err_fd.get(), POLLIN, 0}};
    std::string* sinks[2] = {&result.standard_output, &result.standard_error};
    int open_count = 2;
    while (open_count > 0) {
        const int ready = poll(fds, 2, poll_timeout(deadline));
        if (ready < 0) {
            if (errno == EINTR) continue;
            // The true here means only that no deadline passed; output read so far stays in the
            // result.
            return true;
        }
        // Happens only with a deadline, since a timeout of -1 makes poll wait without end.
        if (ready == 0) return false;
        for (int i = 0; i < 2; ++i) {
            // Any event leads to a read, not just POLLIN: a closed pipe may report only POLLHUP,
            // and the read then returns 0.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                // poll skips negative descriptors, so this drops the finished pipe from the set.
                // The descriptor itself stays open until its UniqueFd closes it.
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    return true;
}

// This process's environment with `overrides` in place of the entries they set.
std::vector<std::string> environment_with(const std::vector<std::string>& overrides) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text = *entry;
        bool replaced = false;
        for (const std::string& override_entry : overrides) {
            const std::string_view name =
                std::string_view(override_entry).substr(0, override_entry.find('='));
            // An override "LANG=C" removes "LANG=de" but leaves "LANGUAGE=de", because the "="
            // must follow the name directly.
            replaced = replaced || entry_sets(text, name);
        }
        if (!replaced) entries.emplace_back(text);
    }
    entries.insert(entries.end(), overrides.begin(), overrides.end());
    return entries;
}

// The executable that execvp would run for `name`, looked up before forking: the lookup
// allocates, which a child of a threaded process must not.
std::expected<std::string, int> find_program(const std::string& name) {
    // A name with a slash is taken as a path without a check; a wrong one fails later, in execve.
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::string_view dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    int error = ENOENT;
    for (;;) {
        size_t colon = dirs.find(':');
        // Without a colon the count is npos, which takes the rest, so the last folder needs no
        // case of its own. An empty part, as in "/bin::/opt", means the current folder.
        std::string_view dir = dirs.substr(0, colon);
        std::string candidate = (dir.empty() ? std::string(".") : std::string(dir)) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        // The search goes on after a file that may not be run, but if nothing later fits, EACCES
        // is reported instead of ENOENT.
        if (errno == EACCES) error = EACCES;
        if (colon == std::string_view::npos) break;
        dirs.remove_prefix(colon + 1);
    }
    return std::unexpected(error);
}

// In the grandchild: async-signal-safe calls only. Never returns.
[[noreturn]] void exec_detached(const char* program, char* const* argv, int error_pipe) {
    int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        for (int fd = 0; fd < 3; ++fd) ::dup2(null, fd);
        // When /dev/null itself landed on 0, 1 or 2, it is now one of the standard streams and
        // must stay open.
        if (null > 2) ::close(null);
    }
    // Ignored signals survive exec; handled ones fall back to their defaults by themselves.
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    // The system refuses to change SIGKILL and SIGSTOP; those failures are harmless and not looked
    // at.
    for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &default_action, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(program, argv, environ);
    // Reached only when execve failed, since a successful one does not return. The number goes to
    // start_detached() through the pipe.
    int error = errno;
    ssize_t ignored = ::write(error_pipe, &error, sizeof error);
    (void)ignored;
    _exit(127);
}

}  // namespace

std::expected<void, int> start_detached(const std::vector<std::string>& argv) {
    if (argv.empty()) return std::unexpected(EINVAL);
    auto program = find_program(argv[0]);
    if (!program) return std::unexpected(program.error());
    // Filled before the fork, because the child must not allocate. execve does not write to the
    // strings, so casting away const is fine.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    int error_pipe[2];
    // Close-on-exec is what signals success: a working exec closes the last write end, and the
    // reader sees end of file.
    if (pipe2(error_pipe, O_CLOEXEC) != 0) return std::unexpected(errno);
    UniqueFd error_read(error_pipe[0]);
    UniqueFd error_write(error_pipe[1]);

    pid_t middle = fork();
    if (middle < 0) return std::unexpected(errno);
    if (middle == 0) {
        if (::setsid() >= 0) {
            // The second fork leaves the program inside the new session without leading it, so it
            // cannot gain a controlling terminal just by opening one.
            pid_t started = fork();
            if (started == 0) exec_detached(program->c_str(), args.data(), error_write.get());
            if (started < 0) {
                int error = errno;
                ssize_t ignored = ::write(error_write.get(), &error, sizeof error);
                (void)ignored;
            }
        } else {
            int error = errno;
            ssize_t ignored = ::write(error_write.get(), &error, sizeof error);
            (void)ignored;
        }
        // _exit skips the exit handlers and stdio buffers copied from the parent, which would
        // otherwise run or be flushed twice.
        _exit(0);
    }
    // While this process holds a write end itself, the read below would never see end of file.
    error_write.reset();
    int status = 0;
    // Reaps the middle process, which exits right after its fork, so the wait is short and no
    // zombie stays behind.
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    // End of file without a word: the program's exec closed the pipe, so it runs.
    int child_error = 0;
    ssize_t got;
    do {
        got = ::read(error_read.get(), &child_error, sizeof child_error);
    } while (got < 0 && errno == EINTR);
    // A write this small to a pipe is not split, so either the whole number arrives or nothing
    // does.
    if (got == static_cast<ssize_t>(sizeof child_error)) return std::unexpected(child_error);
    return {};
}

std::expected<RunResult, int> run_program(const std::vector<std::string>& argv,
                                          const RunOptions& options) {
    if (argv.empty()) return std::unexpected(EINVAL);

    SpawnSetup setup;
    // The child starts with default signal handling and nothing blocked, whatever this
    // process's threads have set up for themselves.
    sigset_t all_signals, no_signals;
    sigfillset(&all_signals);
    sigemptyset(&no_signals);
    posix_spawnattr_setsigdefault(&setup.attributes, &all_signals);
    posix_spawnattr_setsigmask(&setup.attributes, &no_signals);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    // A group of its own, so that a time limit ends the hooks and helpers it started as well.
    const bool limited = options.capture && options.time_limit.has_value();
    if (limited) {
        flags |= POSIX_SPAWN_SETPGROUP;
        // Group 0 means a new group numbered like the child's own pid, which is what the kill of
        // -pid further down relies on.
        posix_spawnattr_setpgroup(&setup.attributes, 0);
    }
    posix_spawnattr_setflags(&setup.attributes, flags);

    UniqueFd out_read, out_write, err_read, err_write;
    if (options.capture) {
        int out_pipe[2], err_pipe[2];
        if (pipe2(out_pipe, O_CLOEXEC) != 0) return std::unexpected(errno);
        out_read.reset(out_pipe[0]);
        out_write.reset(out_pipe[1]);
        if (pipe2(err_pipe, O_CLOEXEC) != 0) return std::unexpected(errno);
        err_read.reset(err_pipe[0]);
        err_write.reset(err_pipe[1]);
        posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        // The copies on 1 and 2 lose the close-on-exec flag and survive into the program, while
        // the original pipe ends close at its exec.
        posix_spawn_file_actions_adddup2(&setup.actions, out_write.get(), STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&setup.actions, err_write.get(), STDERR_FILENO);
    }
    if (options.cwd) {
        posix_spawn_file_actions_addchdir_np(&setup.actions, options.cwd->c_str());
    }

    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    std::vector<std::string> environment_entries;
    std::vector<char*> environment;
    char** envp = environ;
    if (!options.environment.empty()) {
        environment_entries = environment_with(options.environment);
        // These pointers lead into environment_entries, which must not change from here until the
        // spawn.
        for (auto& entry : environment_entries) environment.push_back(entry.data());
        environment.push_back(nullptr);
        envp = environment.data();
    }

    // Taken before the spawn, so the time needed to start counts towards the limit.
    const auto deadline = limited ? std::optional(Clock::now() + *options.time_limit)
                                  : std::optional<Clock::time_point>();
    pid_t pid = 0;
    int spawn_error =
        posix_spawnp(&pid, args[0], &setup.actions, &setup.attributes, args.data(), envp);
    // posix_spawnp returns the error number itself instead of setting errno.
    if (spawn_error != 0) return std::unexpected(spawn_error);

    RunResult result;
    if (options.capture) {
        // The child has its own copies by now. With these still open, drain() would never reach
        // end of file.
        out_write.reset();
        err_write.reset();
        // End of file needs every holder of the write ends to close them, so a helper that keeps
        // them open holds up the return even after the program has exited.
        if (!drain(out_read, err_read, result, deadline)) {
            ::kill(-pid, SIGKILL);
            result.timed_out = true;
        }
    }
    int status = 0;
    // Also needed after the kill, as a killed child stays a zombie until it is waited for.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return std::unexpected(errno);
    }
    // Can be set together with timed_out: the program may have exited normally while a helper kept
    // a pipe open past the deadline.
    if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    return result;
}

}  // namespace pimlet
