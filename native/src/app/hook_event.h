#pragma once

#include <optional>
#include <string_view>

#include "app/agent_signal.h"

namespace pimlet {

// The agents whose hooks `pimlet signal --agent` reads.
[[nodiscard]] bool is_hooked_agent(std::string_view agent);

// What one hook call of that agent says about its state: its JSON input (Claude Code's and
// Gemini CLI's hooks on standard input, Codex's on standard input or, for its `notify`
// program, as the last argument). Nothing for input that is not such JSON and for events
// that say nothing about the state. The answer's terminal is left empty.
[[nodiscard]] std::optional<AgentSignal> signal_from_hook(std::string_view agent,
                                                          std::string_view input);

}  // namespace pimlet
