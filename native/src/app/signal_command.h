#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pimlet {

// `pimlet signal`, called by an agent's hooks (or any script) inside a tab:
//   pimlet signal --agent claude|codex|gemini [JSON]   the hook's input, on standard input
//                                                      or (Codex's notify) as the last argument
//   pimlet signal --agent codex --then PROGRAM... JSON  and then the user's own notify program
//   pimlet signal STATE [--tool NAME] [--message TEXT]
// It must never hold up or break the agent: it gives up within kSignalPatience whatever
// happens, writes to standard output only what the agent's hook protocol wants, and the
// process always exits 0.
inline constexpr std::chrono::milliseconds kSignalPatience{180};

struct SignalEnvironment {
    std::optional<std::string> terminal_id;    // PIMLET_TERMINAL_ID
    std::optional<std::string> signal_socket;  // PIMLET_SIGNAL_SOCKET
    std::filesystem::path default_socket;      // the user's single-instance socket
    int input_fd = 0;                          // the hook's input
};

struct SignalOutcome {
    std::string output;             // for standard output
    std::vector<std::string> then;  // the program to run next, given the same argument
    std::string
        diagnosis;  // why nothing was signalled, for PIMLET_DEBUG and the tests; empty when sent
};

[[nodiscard]] SignalOutcome run_signal_command(std::span<const std::string_view> arguments,
                                               const SignalEnvironment& environment);

[[nodiscard]] std::string signal_usage_text();

}  // namespace pimlet
