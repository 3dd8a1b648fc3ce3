#pragma once

#include <string_view>
#include <vector>

#include "services/lsof_listeners.h"
#include "services/process_scanner.h"
#include "services/ps_table.h"

namespace pimlet {

// The program name of a command line: its first word after the word's last "/".
[[nodiscard]] std::string_view program_name(std::string_view command_line);

// Walks every descendant of each root's shell and answers those worth showing, sorted by pid with
// each pid once. Never listed: the root shells themselves, runs of ps and lsof, shells (sh, bash,
// zsh, fish) that listen on nothing, and other processes younger than 2 seconds that listen on
// nothing. Descendants of an unlisted process are still walked.
[[nodiscard]] std::vector<DetectedProcess> find_terminal_processes(
    const TerminalRoots& roots, const std::vector<ProcessRow>& processes,
    const ListenerTable& listeners);

}  // namespace pimlet
