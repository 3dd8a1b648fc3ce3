#pragma once

#include <sys/types.h>

#include <optional>
#include <string_view>

namespace pimlet {

// The fields of /proc/<pid>/stat that the program uses.
struct ProcStat {
    char state = '?';  // 'R', 'S', 'Z' (zombie), ...
    pid_t parent = 0;
    pid_t session = 0;
};

// Reads them from the file's text. The command name comes in parentheses and may itself hold
// spaces and parentheses, so the fields are counted from the last ")".
[[nodiscard]] std::optional<ProcStat> parse_proc_stat(std::string_view text);

// The process's fields, or nothing when it does not exist (any more). Allocates nothing.
[[nodiscard]] std::optional<ProcStat> read_proc_stat(pid_t pid);

}  // namespace pimlet
