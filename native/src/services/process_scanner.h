#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pimlet {

// A process found under one terminal's shell.
struct DetectedProcess {
    uint32_t pid = 0;
    std::string source_tab_id;
    std::string command;
    std::string full_command;
    std::vector<uint16_t> ports;
    uint64_t uptime_secs = 0;
    // Processes of one command line share it: the page shows them as one.
    uint32_t process_group = 0;
};

// Keys in declaration order.
[[nodiscard]] nlohmann::ordered_json to_json(const DetectedProcess& process);

// (terminal id, shell pid) pairs, copied from the registry under its lock by the caller.
using TerminalRoots = std::vector<std::pair<std::string, uint32_t>>;

// Runs ps and lsof (only when there are roots) and answers the descendants of the roots worth
// showing, sorted by pid. Never fails: every problem shortens the list.
[[nodiscard]] std::vector<DetectedProcess> scan_processes(const TerminalRoots& roots);

inline constexpr std::string_view kKillProcessRefusal =
    "kill_process accepts only the id of a single process (1 to 2147483647)";

// The answer of the kill_process command for a pid that is not a process of the app's terminals.
inline constexpr std::string_view kKillProcessNotFromTerminal =
    "kill_process accepts only processes started from a terminal of this app";

// Sends SIGTERM (or SIGKILL when forced) to one process through the kill tool. Pid 0 and pids
// above 2147483647 are refused without starting anything: kill would read them as a process
// group or as every process.
[[nodiscard]] std::expected<void, std::string> kill_process(uint32_t pid, bool force);

}  // namespace pimlet
