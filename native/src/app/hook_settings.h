#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace pimlet {

// The hook files of Claude Code (~/.claude/settings.json), Gemini CLI (~/.gemini/settings.json)
// and Codex (~/.codex/hooks.json) share one shape: {"hooks": {Event: [{"matcher": ...,
// "hooks": [{"type": "command", "command": ...}]}]}}. Pimlet's entries are the commands that end
// with kHookMark; everything else in the file is the user's and is kept as it is.
inline constexpr std::string_view kHookMark = "# pimlet-hook";

struct HookEvent {
    std::string name;
    bool tool_event = false;  // matched by tool name: given the matcher "*"
};

struct HookEntries {
    std::vector<HookEvent> events;
    std::string command;  // with kHookMark at its end
    bool named = false;   // Gemini CLI names each hook
};

enum class HookPresence { absent, current, out_of_date };

// The file's text with Pimlet's entries (re)written, or why it cannot be: it does not parse as
// JSON, or its "hooks" is not an object. An empty text is an empty file.
[[nodiscard]] std::expected<std::string, std::string> with_hook_entries(std::string_view text,
                                                                        const HookEntries& entries);
// The file's text without Pimlet's entries.
[[nodiscard]] std::expected<std::string, std::string> without_hook_entries(std::string_view text);
[[nodiscard]] HookPresence hook_presence(std::string_view text, const HookEntries& entries);

}  // namespace pimlet
