#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace pimlet {

// Codex's `notify` program in ~/.codex/config.toml: one top-level key, so it has to come before
// the file's first table. Pimlet's setting is a block between two marker comments; the rest of
// the file, comments included, is never touched.
inline constexpr std::string_view kNotifyBlockStart =
    "# >>> pimlet: agent state (pimlet integrations remove codex takes this out)";
inline constexpr std::string_view kNotifyBlockEnd = "# <<< pimlet";

// The notify line that runs `executable signal --agent codex`, and after it the user's own
// notify program (`chained`, its argument vector), given the same argument.
[[nodiscard]] std::string notify_setting(std::string_view executable,
                                         const std::vector<std::string>& chained = {});

// The text with Pimlet's block (re)written, or why not: the text is not valid TOML (the parser's
// reason, with line and column), or the user's own notify is set already and is not to be chained
// or is set in a form the line-wise edit cannot take out (in a table, over several lines). A
// chained notify line is kept in the block as a comment and put back by without_notify_block.
[[nodiscard]] std::expected<std::string, std::string> with_notify_block(std::string_view text,
                                                                        std::string_view executable,
                                                                        bool chain = false);
// The text without Pimlet's block, or why not: it is not valid TOML.
[[nodiscard]] std::expected<std::string, std::string> without_notify_block(std::string_view text);
// Pimlet's notify line as the file has it, or empty.
[[nodiscard]] std::string notify_block_setting(std::string_view text);

}  // namespace pimlet
