#pragma once

#include <span>
#include <string_view>

namespace pimlet {

enum class IntegratedShell { bash, zsh, fish };

// One start-up file, by its path inside the shell's integration directory.
struct IntegrationFile {
    std::string_view path;
    std::string_view text;
};

// What each shell is given so that it marks its prompts and commands (OSC 133 A, B, C, D;status)
// and reports its working directory (OSC 7) while the user's own start-up files load as usual.
[[nodiscard]] std::span<const IntegrationFile> integration_files(IntegratedShell shell);

}  // namespace pimlet
