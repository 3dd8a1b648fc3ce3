#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace pimlet {

// Codex's `notify` program in ~/.codex/config.toml: one top-level key, so it has to come before
// the file's first table. Pimlet's setting is a block between two marker comments; the rest of
// the file, comments included, is never touched.
inline constexpr std::string_view kNotifyBlockStart = "# >>> pimlet: agent state (pimlet integrations remove codex takes this out)";
inline constexpr std::string_view kNotifyBlockEnd = "# <<< pimlet";

// The notify line that runs `executable signal --agent codex`.
[[nodiscard]] std::string notify_setting(std::string_view executable);

// The text with Pimlet's block (re)written, or why not: the user's own notify is set already.
[[nodiscard]] std::expected<std::string, std::string> with_notify_block(std::string_view text,
                                                                        std::string_view executable);
[[nodiscard]] std::string without_notify_block(std::string_view text);
// Pimlet's notify line as the file has it, or empty.
[[nodiscard]] std::string notify_block_setting(std::string_view text);

}  // namespace pimlet
