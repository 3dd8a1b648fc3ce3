#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pimlet {

// Makes bash and zsh report their working directory after every command (OSC 7 with a
// percent-encoded file address), as macOS's zsh does by itself: the transcript follows `cd`.
//
// bash: an exported function and PROMPT_COMMAND, both through the environment.
// zsh: ZDOTDIR points at our .zshenv, which restores the user's ZDOTDIR, reads their .zshenv
//      and adds a precmd hook; the user's other start-up files are then read as usual.

// The shell's environment with the integration entries added or changed. `zsh_directory` is
// where the zsh start-up file lives; without it zsh is started unchanged.
[[nodiscard]] std::vector<std::string> with_shell_integration(
    std::vector<std::string> environment, std::string_view shell_program,
    const std::optional<std::string>& zsh_directory);

// Writes the zsh start-up file under `data_directory` (once; again only if it changed) and
// answers its directory, or nothing when it cannot be written.
[[nodiscard]] std::optional<std::string> install_zsh_integration(
    const std::string& data_directory);

// The text of the zsh start-up file.
[[nodiscard]] std::string_view zsh_integration_script();

}  // namespace pimlet
