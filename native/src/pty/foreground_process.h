#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace pimlet {

// The program in front of a terminal, as the pane's pill and the composer need it.
struct ForegroundProcess {
    pid_t pid = 0;
    std::string name;          // /proc/<pid>/comm
    std::string command_line;  // its arguments joined with spaces
    // Blocked in a read on the terminal: it waits for typed input (`cat`, `read`, a password
    // prompt), so what the composer sends is for it, not for the shell.
    bool reading_terminal = false;
};

// Reads /proc for the leader of process group `group`, whose terminal is `terminal_path`
// (/dev/pts/N). Nothing when the process has gone meanwhile.
[[nodiscard]] std::optional<ForegroundProcess> describe_foreground_process(
    pid_t group, const std::string& terminal_path);

// Whether a thread of `pid` is blocked waiting for input from the terminal at `terminal_path`.
[[nodiscard]] bool reads_terminal(pid_t pid, const std::string& terminal_path);

// Whether the process waits for what is typed next. A line read (canonical mode) counts on any
// thread. In raw mode only the main thread's read does: a program with a thread of its own that
// always reads its keys (as agents built on Bun do) says nothing by it about waiting.
[[nodiscard]] bool waits_for_input(pid_t pid, const std::string& terminal_path, bool canonical);

}  // namespace pimlet
