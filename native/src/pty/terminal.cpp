/*
 * Runs one shell on a pseudo-terminal and carries bytes both ways. Callers write input straight to
 * the master; what does not fit waits in the pending input for the I/O thread, which also reads
 * output into the queue until that is full or too much is unacknowledged. An eventfd wakes the
 * thread when input is queued, reading may resume or it must stop. The input and the credit count
 * each have their own mutex, while the reaped and killed flags have none. The thread must be
 * stopped before another one reads the master or closes it.
 */
#include "pty/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

#include "pty/pty_spawn.h"
#include "pty/session_signal.h"
#include "support/os_error.h"

namespace pimlet {
namespace {

// A status that tells of neither an exit nor a fatal signal gives nothing, so poll_exit goes on
// treating the shell as running.
std::optional<uint32_t> exit_code_of(int status) {
    if (WIFEXITED(status)) return static_cast<uint32_t>(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return 1U;
    return std::nullopt;
}

std::string program_name_of(const std::string& program) {
    size_t slash = program.rfind('/');
    return slash == std::string::npos ? program : program.substr(slash + 1);
}

constexpr auto kReapPoll = std::chrono::milliseconds(5);
// A killed process normally ends at once; this long is waited for it before it is left to the
// caller.
constexpr auto kKilledGrace = std::chrono::milliseconds(100);

}  // namespace

std::expected<std::unique_ptr<Terminal>, std::string> Terminal::start(
    uint16_t cols, uint16_t rows, const LaunchPlan& plan, std::shared_ptr<OutputSignal> arrived) {
    std::string shell_name = program_name_of(plan.program);
    auto spawned = spawn_shell_on_pty(cols, rows, plan);
    if (!spawned) return std::unexpected(spawned.error());
    std::unique_ptr<Terminal> terminal(new Terminal(std::move(spawned->master), spawned->pid,
                                                    std::move(spawned->secondary_path),
                                                    std::move(shell_name)));
    // Set before the thread starts, because run_io reads it without a lock.
    terminal->arrived_ = std::move(arrived);
    if (!terminal->wake_) {
        // Saved first: the system calls made while hanging up can overwrite errno.
        int error = errno;
        (void)terminal->hang_up();
        return std::unexpected(failed_call_text("eventfd", error));
    }
    try {
        // The raw pointer stays good when the unique_ptr is moved, and the destructor joins the
        // thread before the object goes away.
        terminal->io_thread_ = std::thread([raw = terminal.get()] { raw->run_io(); });
    } catch (const std::system_error& error) {
        (void)terminal->hang_up();
        return std::unexpected(std::string("failed to start the terminal's reader thread: ") +
                               error.what());
    }
    return terminal;
}

Terminal::Terminal(UniqueFd master, pid_t pid, std::string secondary_path, std::string shell_name)
    : pid_(pid),
      shell_name_(std::move(shell_name)),
      secondary_path_(std::move(secondary_path)),
      master_(std::move(master)),
      wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

Terminal::~Terminal() {
    // The thread uses the master and the queues, so it ends before anything is torn down. The
    // master is closed last, after the shell has been hung up. A shell already killed but not
    // reaped is not waited for again.
    stop_io();
    {
        std::lock_guard guard(input_mutex_);
        pending_input_.clear();
        pending_offset_ = 0;
    }
    if (!reaped_ && !killed_) (void)hang_up();
    master_.reset();
}

void Terminal::wake_io() {
    // The eventfd adds up what is written and stays readable until it is read. A wake-up sent just
    // before the thread enters poll is therefore not lost, and several may merge into one.
    uint64_t one = 1;
    ssize_t ignored = ::write(wake_.get(), &one, sizeof one);
    (void)ignored;
}

void Terminal::stop_io() {
    if (!io_thread_.joinable()) return;
    // The flag is set before the wake-up, so the woken thread finds it. A second call returns
    // early, since a joined thread is no longer joinable.
    stopping_.store(true);
    wake_io();
    io_thread_.join();
}

void Terminal::run_io() {
    // However the reading ends, the pump looks once more: the shell may have ended.
    struct RaiseAtEnd {
        OutputSignal* signal;
        ~RaiseAtEnd() {
            if (signal != nullptr) signal->raise();
        }
    } raise_at_end{arrived_.get()};
    char buffer[kReadSize];
    while (!stopping_.load()) {
        bool want_write;
        {
            // The lock is let go before poll, or write would block for as long as the thread
            // sleeps. Input queued after this look is announced through the eventfd.
            std::lock_guard guard(input_mutex_);
            want_write = pending_offset_ < pending_input_.size();
        }
        bool want_read = may_read();
        pollfd fds[2] = {{master_.get(), 0, 0}, {wake_.get(), POLLIN, 0}};
        if (want_read) fds[0].events |= POLLIN;
        if (want_write) fds[0].events |= POLLOUT;
        // With nothing to do on the terminal, only a wake-up can end the wait (a hung-up
        // terminal would otherwise report POLLHUP in a busy loop).
        if (!want_read && !want_write) fds[0].fd = -1;

        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents & POLLIN) {
            // Reading resets the counter; left alone, it would make every later poll return at
            // once.
            uint64_t count;
            ssize_t ignored = ::read(wake_.get(), &count, sizeof count);
            (void)ignored;
        }
        // Errors and hang-ups count as writable so that the write is tried, fails and drops the
        // input. Otherwise the unsent input would keep poll returning at once.
        if (want_write && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP))) {
            std::lock_guard guard(input_mutex_);
            flush_pending_input();
        }
        if (want_read && (fds[0].revents & (POLLIN | POLLERR | POLLHUP))) {
            // Read until the terminal is drained (or the queue is full) before polling again:
            // a flooding program otherwise costs one poll per read.
            for (int reads = 0; reads < kReadsPerWakeUp && may_read(); ++reads) {
                ssize_t n = ::read(master_.get(), buffer, sizeof buffer);
                if (n > 0) {
                    // Counted before it is queued: an acknowledgement that came ahead of the count
                    // would be clipped, and those bytes would then stay unacknowledged.
                    count_read(static_cast<size_t>(n));
                    bool was_empty = output_.push(std::string(buffer, static_cast<size_t>(n)));
                    if (was_empty && arrived_) arrived_->raise();
                    continue;
                }
                if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
                // End of output: every process holding the terminal has gone (EIO on Linux).
                return;
            }
        }
    }
}

// The answer may be out of date at once, which does no harm: whoever makes reading possible again,
// by emptying a full queue or by lifting the hold, also wakes the thread.
bool Terminal::may_read() const {
    if (!output_.has_room()) return false;
    std::lock_guard guard(credit_mutex_);
    return !held_;
}

void Terminal::count_read(size_t bytes) {
    std::lock_guard guard(credit_mutex_);
    unacknowledged_ += bytes;
    // The test follows the read, so the count can pass the mark by less than one read of 8192
    // bytes.
    if (unacknowledged_ >= kCreditHighMark) held_ = true;
}

void Terminal::acknowledge_output(size_t bytes) {
    bool resume = false;
    {
        std::lock_guard guard(credit_mutex_);
        // More than was counted: a page acknowledging after a release, or a confused one.
        unacknowledged_ -= std::min(bytes, unacknowledged_);
        // The gap between the marks keeps the reader from stopping and starting with each
        // acknowledgement. Held at exactly 4 MiB, an acknowledgement of 1 MiB leaves 3 MiB and the
        // hold remains; one byte more lifts it.
        if (held_ && unacknowledged_ < kCreditLowMark) {
            held_ = false;
            resume = true;
        }
    }
    if (resume) wake_io();
}

void Terminal::release_output_credit() {
    bool resume = false;
    {
        std::lock_guard guard(credit_mutex_);
        unacknowledged_ = 0;
        // The exchange clears the hold and tells whether there was one, so a thread that was not
        // held is not woken.
        resume = std::exchange(held_, false);
    }
    if (resume) wake_io();
}

size_t Terminal::unacknowledged_output() const {
    std::lock_guard guard(credit_mutex_);
    return unacknowledged_;
}

void Terminal::flush_pending_input() {
    // Partial writes move the offset instead of erasing the front of what may be a very long
    // string. If 6 of 10 bytes are taken, the next write starts at byte 6. On EAGAIN the rest
    // stays, and the I/O thread polls for room again.
    while (pending_offset_ < pending_input_.size()) {
        ssize_t n = ::write(master_.get(), pending_input_.data() + pending_offset_,
                            pending_input_.size() - pending_offset_);
        if (n > 0) {
            pending_offset_ += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            return;
        } else {
            // The terminal is gone; nobody will ever read this input.
            break;
        }
    }
    pending_input_.clear();
    pending_offset_ = 0;
}

std::expected<void, std::string> Terminal::write(std::string_view data) {
    std::lock_guard guard(input_mutex_);
    // Writing directly is allowed only when nothing is waiting, or the new bytes would overtake
    // the queued ones.
    if (pending_offset_ == pending_input_.size()) {
        pending_input_.clear();
        pending_offset_ = 0;
        while (!data.empty()) {
            ssize_t n = ::write(master_.get(), data.data(), data.size());
            if (n > 0) {
                data.remove_prefix(static_cast<size_t>(n));
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && errno == EAGAIN) {
                break;
            } else {
                return std::unexpected(os_error_text(n < 0 ? errno : EIO));
            }
        }
        if (data.empty()) return {};
    }
    // Only the unwritten part counts. With 60 MiB waiting, 4 MiB more is accepted and one byte
    // beyond that is refused.
    if (pending_input_.size() - pending_offset_ + data.size() > kMaxPendingInput) {
        return std::unexpected(std::string("the shell is not reading its input: ") +
                               os_error_text(EAGAIN));
    }
    pending_input_.append(data);
    // The thread may be in a poll that does not ask for POLLOUT, so it has to start a new one.
    wake_io();
    return {};
}

std::expected<void, std::string> Terminal::resize(uint16_t cols, uint16_t rows) {
    winsize size{};
    size.ws_col = cols;
    size.ws_row = rows;
    // When the size changes, the kernel sends SIGWINCH to the foreground process group, so
    // programs learn of it without a signal from here.
    if (ioctl(master_.get(), TIOCSWINSZ, &size) != 0) {
        return std::unexpected(failed_call_text("ioctl(TIOCSWINSZ)", errno));
    }
    return {};
}

std::string Terminal::take_output() {
    bool was_full = false;
    std::string bytes = output_.take_all(&was_full);
    // A full queue has stopped the reader from watching the terminal, and only this wake-up makes
    // it look again.
    if (was_full) wake_io();
    return bytes;
}

std::optional<pid_t> Terminal::foreground_group() const {
    pid_t group = tcgetpgrp(master_.get());
    // The shell's own group carries the shell's pid, so equality means that no other job is in
    // front.
    if (group <= 0 || group == pid_) return std::nullopt;
    return group;
}

std::optional<TerminalModes> Terminal::modes() const {
    pid_t group = tcgetpgrp(master_.get());
    termios settings{};
    if (group <= 0 || tcgetattr(master_.get(), &settings) != 0) return std::nullopt;
    return TerminalModes{.front_group = group,
                         .echo = (settings.c_lflag & ECHO) != 0,
                         .canonical = (settings.c_lflag & ICANON) != 0};
}

std::optional<uint32_t> Terminal::poll_exit() {
    // The exit code is handed out once. After reaping, the pid may belong to another process and
    // must not be waited for.
    if (reaped_) return std::nullopt;
    int status = 0;
    pid_t result = waitpid(pid_, &status, WNOHANG);
    if (result != pid_) return std::nullopt;
    auto code = exit_code_of(status);
    if (code) reaped_ = true;
    return code;
}

std::string Terminal::take_remaining_output() {
    // With the thread still running, two readers would share the bytes and could mix up their
    // order. Once it has stopped, the queue holds the older bytes and the terminal the newer ones.
    stop_io();
    std::string remaining = output_.take_all();
    // What the shell wrote last may still sit in the terminal. A background job that keeps the
    // terminal open could go on printing, so take at most one queue's worth.
    char buffer[kReadSize];
    while (remaining.size() < OutputQueue::kDefaultCapacity) {
        ssize_t n = ::read(master_.get(), buffer, sizeof buffer);
        if (n > 0) {
            remaining.append(buffer, static_cast<size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    return remaining;
}

void Terminal::send_hang_up() {
    if (!reaped_) signal_session(pid_, SIGHUP);
}

bool Terminal::try_reap() {
    if (reaped_) return true;
    // The status is thrown away, so a shell reaped here never gets an exit code from poll_exit.
    int status = 0;
    pid_t result;
    do {
        result = waitpid(pid_, &status, WNOHANG);
    } while (result < 0 && errno == EINTR);
    // ECHILD: someone else reaped it; it is gone all the same.
    if (result == pid_ || (result < 0 && errno == ECHILD)) reaped_ = true;
    return reaped_;
}

void Terminal::kill_shell() {
    if (reaped_) return;
    // SIGKILL cannot be caught, and it goes to the shell alone, not to its jobs.
    kill(pid_, SIGKILL);
    killed_ = true;
}

bool Terminal::hang_up(std::chrono::milliseconds grace) {
    return hang_up_together({this}, grace).empty();
}

// All shells are signalled before any is waited for, so they end side by side. Ten terminals with
// a grace of 200 ms take about 300 ms at worst, including the wait after the kill. The pointers
// must not be null; an empty list returns at once.
std::vector<pid_t> hang_up_together(const std::vector<Terminal*>& terminals,
                                    std::chrono::milliseconds grace) {
    // No thread is started: this runs under the registry's lock and at the end of the program,
    // where a failure to start one could not be recovered.
    for (Terminal* terminal : terminals) terminal->send_hang_up();
    auto all_reaped = [&] {
        bool all = true;
        // try_reap stands first so that it runs for every terminal; the other way round, one live
        // shell would keep those after it from being reaped.
        for (Terminal* terminal : terminals) all = terminal->try_reap() && all;
        return all;
    };
    auto wait_until = [&](std::chrono::steady_clock::time_point deadline) {
        // Reaping is tried before the clock is read, so even a grace of zero collects shells that
        // have already ended.
        while (!all_reaped()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(kReapPoll);
        }
        return true;
    };
    std::vector<pid_t> unreaped;
    if (wait_until(std::chrono::steady_clock::now() + grace)) return unreaped;
    for (Terminal* terminal : terminals) terminal->kill_shell();
    if (wait_until(std::chrono::steady_clock::now() + kKilledGrace)) return unreaped;
    for (Terminal* terminal : terminals) {
        if (!terminal->reaped()) unreaped.push_back(terminal->pid());
    }
    return unreaped;
}

}  // namespace pimlet
