#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pty/terminal.h"

namespace pimlet {

inline constexpr std::string_view kTerminalNotFound = "Terminal not found";

// Output of one terminal since the previous collection.
struct OutputRecord {
    std::string id;
    std::string bytes;
};

// A terminal whose shell has ended. `remaining_output` holds what the shell printed after the
// last collection and before it ended, so that it can be delivered ahead of the exit.
struct ExitRecord {
    std::string id;
    std::optional<uint32_t> code;
    std::string remaining_output;
};

// One live terminal as listed for a page.
struct TerminalListing {
    std::string id;
    pid_t pid = 0;
    std::string shell;  // the shell program's name, such as "bash"
};

struct ForegroundGroup {
    pid_t group;
    std::string terminal_path;
};

struct TerminalInputSource {
    TerminalModes modes;
    std::string terminal_path;
};

// The registry of live terminals. It has no lock of its own: every call runs under the lock of
// AppState, taken by the caller. No call blocks on a shell that does not read its input.
// Every call leaves the registry whole when it throws (std::bad_alloc at worst): it either
// happened or it did not, so a failure never makes the registry unusable.
class PtyManager {
  public:
    // How long the shells get, all together, to end after the hang-up at the end.
    static constexpr std::chrono::milliseconds kQuitGrace{1000};

    PtyManager() = default;
    // Hangs up every shell at once and kills those that did not end within kQuitGrace.
    ~PtyManager();
    PtyManager(const PtyManager&) = delete;
    PtyManager& operator=(const PtyManager&) = delete;

    [[nodiscard]] std::expected<std::string, std::string> create_in(
        uint16_t cols, uint16_t rows, const std::optional<std::string>& cwd);
    [[nodiscard]] std::expected<void, std::string> write(std::string_view id,
                                                         std::string_view data);
    [[nodiscard]] std::expected<void, std::string> resize(std::string_view id, uint16_t cols,
                                                          uint16_t rows);
    void close(std::string_view id);
    // Takes terminals out of the registry without ending them, so that they can be hung up
    // together outside the lock; unknown ids are skipped.
    [[nodiscard]] std::vector<std::unique_ptr<Terminal>> take(const std::vector<std::string>& ids);
    // Killed shells that the caller could not reap; reaped with the next check_exited.
    void reap_later(const std::vector<pid_t>& pids);
    [[nodiscard]] std::vector<OutputRecord> read_all();
    [[nodiscard]] std::vector<ExitRecord> check_exited();
    [[nodiscard]] std::vector<std::pair<std::string, uint32_t>> child_pids() const;
    // Every live terminal, by id.
    [[nodiscard]] std::vector<TerminalListing> list() const;

    // The page has taken in `bytes` of that terminal's output ("pty-output" events' "bytes").
    [[nodiscard]] std::expected<void, std::string> acknowledge_output(std::string_view id,
                                                                      uint64_t bytes);
    // The page that would have acknowledged that terminal's output is gone: what it never
    // acknowledged is forgotten and the terminal is read again. Unknown ids are ignored.
    void release_output_credit(std::string_view id);

    // The foreground process group of that terminal and the terminal's path, or nothing while
    // the shell itself is in front. Only the terminal's own state is read under the lock; the
    // caller describes the group from /proc after releasing it.
    [[nodiscard]] std::expected<std::optional<ForegroundGroup>, std::string> foreground_group(
        std::string_view id) const;
    // Nothing when the terminal can no longer say (its shell has hung up).
    [[nodiscard]] std::expected<std::optional<TerminalInputSource>, std::string> input_source(
        std::string_view id) const;

    [[nodiscard]] size_t size() const { return terminals_.size(); }

    // Where the shells started from now on send their agents' signals: every shell gets it as
    // PIMLET_SIGNAL_SOCKET, with its own terminal id as PIMLET_TERMINAL_ID.
    void set_signal_socket(std::string path) { signal_socket_ = std::move(path); }

    // Raised when any terminal's output arrives into its empty queue; shared with the reader
    // threads, so it is waited on without the registry's lock.
    [[nodiscard]] std::shared_ptr<OutputSignal> output_arrived() const { return output_arrived_; }

  private:
    void reap_killed();

    std::unordered_map<std::string, std::unique_ptr<Terminal>> terminals_;
    std::vector<pid_t> killed_;  // killed shells not reaped yet
    std::string signal_socket_;
    std::shared_ptr<OutputSignal> output_arrived_ = std::make_shared<OutputSignal>();
};

}  // namespace pimlet
