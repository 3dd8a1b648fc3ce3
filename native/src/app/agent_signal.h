#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace pimlet {

// What an agent's hook (through `pimlet signal`) tells the app about one tab's agent.
// `state` is a tab state, or "clear": the agent's session ended and the screen decides again.
struct AgentSignal {
    std::string terminal;  // PIMLET_TERMINAL_ID of the tab's shell
    std::string state;
    std::string tool;     // with "toolRunning"
    std::string message;  // the question, or the last answer: shown as the tab's line
    std::string agent;    // "claude", "codex", "gemini", or empty for a script's own signal
};

// Longer texts are cut here already; the page makes them one plain line of its own length.
inline constexpr std::size_t kSignalTextBytes = 1024;

[[nodiscard]] bool is_signal_state(std::string_view state);

// One request line for the instance's socket: {"signal": {...}} and a line feed. Texts are cut
// to kSignalTextBytes and made valid UTF-8.
[[nodiscard]] std::string encode_signal_line(const AgentSignal& signal);

// Whether a request line carries a signal rather than a later launch.
[[nodiscard]] bool is_signal_line(std::string_view line);

// Reads a signal line; refuses unknown states, a missing terminal and non-text fields.
[[nodiscard]] std::expected<AgentSignal, std::string> decode_signal_line(std::string_view line);

}  // namespace pimlet
