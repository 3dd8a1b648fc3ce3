#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "pty/output_queue.h"
#include "pty/output_signal.h"
#include "pty/shell_launch.h"
#include "support/unique_fd.h"

namespace pimlet {

struct TerminalModes {
    pid_t front_group = 0;
    bool echo = true;       // ECHO: the terminal shows what is typed
    bool canonical = true;  // ICANON: input is read a line at a time
};

// One live terminal: a login shell on its own pseudo-terminal, and the thread that moves bytes
// between the two. The thread reads the shell's output into the bounded output queue and writes
// whatever input could not be written at once, so no caller ever blocks on a shell that has
// stopped reading its input.
class Terminal {
  public:
    // Input waiting for a shell that does not read: past this a write is refused, not queued.
    static constexpr size_t kMaxPendingInput = 64 * 1024 * 1024;
    static constexpr size_t kReadSize = 8192;
    // Reads between two polls, so that a stop or a write still gets its turn.
    static constexpr int kReadsPerWakeUp = 64;
    // Output read but not yet acknowledged by the page: past the high mark the terminal is not
    // read, so the program blocks on the full terminal instead of our memory growing; reading
    // resumes once acknowledgements bring it under the low mark.
    static constexpr size_t kCreditHighMark = 4 * 1024 * 1024;
    static constexpr size_t kCreditLowMark = 3 * 1024 * 1024;

    // `arrived`, when given, is raised whenever output arrives into an empty queue.
    [[nodiscard]] static std::expected<std::unique_ptr<Terminal>, std::string> start(
        uint16_t cols, uint16_t rows, const LaunchPlan& plan,
        std::shared_ptr<OutputSignal> arrived = nullptr);

    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Every byte reaches the shell, in order; what the terminal cannot take now is queued.
    [[nodiscard]] std::expected<void, std::string> write(std::string_view data);
    [[nodiscard]] std::expected<void, std::string> resize(uint16_t cols, uint16_t rows);

    // Everything queued since the last call; never blocks.
    [[nodiscard]] std::string take_output();

    // Empty while the shell runs; once it has ended (and been reaped), its exit status, or 1
    // when a signal ended it.
    [[nodiscard]] std::optional<uint32_t> poll_exit();

    // For a shell that has ended: stops the I/O thread and answers the output it had not yet
    // handed over, including what is still in the terminal.
    [[nodiscard]] std::string take_remaining_output();

    // Hangs up the shell and its jobs, waits up to `grace` for the shell to end, then kills it.
    // True once the shell is reaped; false leaves a killed shell for the caller to reap.
    [[nodiscard]] bool hang_up(std::chrono::milliseconds grace = kCloseGrace);

    // The steps of a hang-up, for ending many terminals at once (see hang_up_together).
    void send_hang_up();
    [[nodiscard]] bool try_reap();
    void kill_shell();

    // The page has taken in `bytes` more of the output.
    void acknowledge_output(size_t bytes);
    // Forgets what was never acknowledged (the page that would have is gone) and reads on.
    void release_output_credit();
    [[nodiscard]] size_t unacknowledged_output() const;

    [[nodiscard]] pid_t pid() const { return pid_; }
    [[nodiscard]] bool reaped() const { return reaped_; }
    // The shell program's own name, such as "bash".
    [[nodiscard]] const std::string& shell_name() const { return shell_name_; }
    [[nodiscard]] const std::string& secondary_path() const { return secondary_path_; }

    // The process group in front of the terminal, unless it is the shell's own.
    [[nodiscard]] std::optional<pid_t> foreground_group() const;

    // Whoever is in front of the terminal, the shell included, and the terminal's line
    // discipline as it has set it. Nothing when the terminal cannot say (it has hung up).
    [[nodiscard]] std::optional<TerminalModes> modes() const;

    // How long a closed terminal's shell may take to end after its hang-up.
    static constexpr std::chrono::milliseconds kCloseGrace{200};

  private:
    Terminal(UniqueFd master, pid_t pid, std::string secondary_path, std::string shell_name);

    void run_io();
    void flush_pending_input();  // with input_mutex_ held
    [[nodiscard]] bool may_read() const;
    void count_read(size_t bytes);
    void wake_io();
    void stop_io();

    // The writer: input that the terminal could not take yet, and what has been written of it.
    std::mutex input_mutex_;
    std::string pending_input_;
    size_t pending_offset_ = 0;
    // The child: the shell's pid, not to be signalled once reaped (the pid may be reused).
    pid_t pid_;
    bool reaped_ = false;
    bool killed_ = false;  // hung up and killed: the destructor has nothing left to end
    std::string shell_name_;
    std::string secondary_path_;
    // The master side: read, written and resized here.
    UniqueFd master_;
    UniqueFd wake_;  // eventfd that interrupts the I/O thread's poll
    // The output: filled by the I/O thread, emptied by the pump.
    OutputQueue output_;
    std::shared_ptr<OutputSignal> arrived_;
    // Flow control between the reader and the page's acknowledgements.
    mutable std::mutex credit_mutex_;
    size_t unacknowledged_ = 0;
    bool held_ = false;
    std::atomic<bool> stopping_{false};
    std::thread io_thread_;
};

// Hangs up every terminal at once, waits at most `grace` in all for their shells to end, then
// kills the shells still running. Answers the pids of killed shells not yet reaped, which the
// caller reaps later (a killed process in uninterruptible sleep ends only when it wakes).
[[nodiscard]] std::vector<pid_t> hang_up_together(const std::vector<Terminal*>& terminals,
                                                  std::chrono::milliseconds grace);

}  // namespace pimlet
