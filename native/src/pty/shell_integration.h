#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pty/shell_integration_scripts.h"
#include "pty/shell_launch.h"

namespace pimlet {

// Makes bash, zsh and fish mark each prompt and command (OSC 133) and report their working
// directory (OSC 7), so the page knows exactly where a command's output begins and ends. The
// user's own start-up files are read as before and never edited.
//
// bash: started as `bash --posix -l` with ENV naming our file, which leaves POSIX mode and
//       undoes its start-up defaults before it reads the user's files.
// zsh:  ZDOTDIR names our directory, whose files wrap the user's files of the same names.
// fish: XDG_DATA_DIRS starts with our directory, whose vendor_conf.d fish reads at start-up.

// The shell a program is, when it is one we integrate with.
[[nodiscard]] std::optional<IntegratedShell> integrated_shell_of(std::string_view program);

// Writes the shell's start-up files under `data_directory` (again only those that changed) and
// answers their directory, or nothing when they cannot be written.
[[nodiscard]] std::optional<std::string> install_shell_integration(
    IntegratedShell shell, const std::string& data_directory);

// Points the planned shell at the files in `directory`; the user's own values of the variables
// used are handed on and restored by those files.
void add_shell_integration(LaunchPlan& plan, IntegratedShell shell, const std::string& directory);

}  // namespace pimlet
