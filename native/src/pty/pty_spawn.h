#pragma once

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <string>

#include "pty/shell_launch.h"
#include "support/unique_fd.h"

namespace pimlet {

struct SpawnedShell {
    UniqueFd master;  // non-blocking, close-on-exec
    pid_t pid = -1;
    std::string secondary_path;  // the terminal as the shell's programs see it, /dev/pts/N
};

// Opens a pseudo-terminal of rows × cols and starts the planned shell on it as the leader of a
// new session with the terminal as its controlling terminal. The secondary side is closed here
// before returning, so the master reads end-of-file once the shell and its children are gone.
[[nodiscard]] std::expected<SpawnedShell, std::string> spawn_shell_on_pty(uint16_t cols,
                                                                          uint16_t rows,
                                                                          const LaunchPlan& plan);

}  // namespace pimlet
