#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pimlet {

// What the start of a shell needs to know about the machine, gathered in one place so that the
// decisions below are pure and testable.
struct LaunchFacts {
    std::optional<std::string> shell_variable;  // $SHELL
    std::optional<std::string> home_variable;   // $HOME
    std::optional<std::string> path_variable;   // $PATH
    std::optional<std::string> account_shell;   // the user database's login shell
    std::optional<std::string> account_home;    // the user database's home directory
    std::function<bool(const std::string&)> is_executable;
    std::function<bool(const std::string&)> is_directory;
    std::function<bool(const std::string&)> has_locale;

    // The facts of this process and machine.
    [[nodiscard]] static LaunchFacts current();
};

// Everything the child needs, prepared before fork so the child only makes system calls.
struct LaunchPlan {
    std::string program;                       // the path executed
    std::string argument_zero;                 // the program as named, its own argument zero
    std::vector<std::string> arguments{"-l"};  // after argument zero: a login shell
    std::string working_directory;
    std::vector<std::string> environment;  // "NAME=value" entries
};

// $SHELL when set and valid UTF-8; else /bin/zsh; else (no zsh here) the account's shell;
// else /bin/sh. A name without "/" is looked up on $PATH.
[[nodiscard]] std::string choose_shell(const LaunchFacts& facts);

// "~" at the start stands for $HOME (the rest appended as is); a path that is not an existing
// directory, or no path at all, gives the home directory: $HOME, the account's home, or "/".
[[nodiscard]] std::string choose_working_directory(const std::optional<std::string>& cwd,
                                                   const LaunchFacts& facts);

// The process environment with SHELL set to the account's shell (when executable, else /bin/sh)
// and the terminal variables every shell gets, less what the desktop's launcher gave the app.
[[nodiscard]] std::vector<std::string> shell_environment(const std::vector<std::string>& inherited,
                                                         const LaunchFacts& facts);

[[nodiscard]] LaunchPlan plan_launch(const std::optional<std::string>& cwd,
                                     const std::vector<std::string>& inherited,
                                     const LaunchFacts& facts);

// This process's environment as "NAME=value" entries.
[[nodiscard]] std::vector<std::string> current_environment();

[[nodiscard]] bool is_valid_utf8(std::string_view text);

}  // namespace pimlet
