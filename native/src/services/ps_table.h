#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pimlet {

// One usable line of `ps -eo pid,ppid,pgid,etime,command`.
struct ProcessRow {
    uint64_t uptime_secs = 0;
    uint32_t pid = 0;
    uint32_t parent_pid = 0;
    // The shell puts the processes of one command line (a pipeline, a program and the helpers
    // it starts) in one process group, so this tells which processes the user ran as one.
    uint32_t process_group = 0;
    // The command line's words joined by single spaces.
    std::string command_line;

    friend bool operator==(const ProcessRow&, const ProcessRow&) = default;
};

// The rows of ps's standard output, in ps order. The output is read as UTF-8 (invalid sequences
// become U+FFFD), the header line is skipped, and so is every line that does not fit: a pid or
// parent pid or process group that is not a 32-bit number, no elapsed time, or no command.
[[nodiscard]] std::vector<ProcessRow> parse_ps_table(std::string_view output);

}  // namespace pimlet
