#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <vector>

namespace pimlet {

// Past this a git call is stopped: a hook or a helper that waits for input must not hold a worker.
inline constexpr std::chrono::seconds kGitTimeLimit{60};

struct GitOutput {
    int exit_status = 0;
    std::string standard_output;
    std::string standard_error;
};

// Runs `git <arguments>` in `directory` directly (never through a shell), with the user's own
// configuration, no terminal prompt and the time limit. Fails with a readable text when git cannot
// start, is stopped by the time limit or ends by a signal; any exit status is an output.
[[nodiscard]] std::expected<GitOutput, std::string> run_git(const std::string& directory,
                                                            std::vector<std::string> arguments);

// The same, where only a zero exit status is a success: its standard output, or git's own
// message (its standard error, trimmed) as the error.
[[nodiscard]] std::expected<std::string, std::string> git_output(
    const std::string& directory, std::vector<std::string> arguments);

// Whether git ran and answered yes (a zero exit status), for the questions asked by status alone.
[[nodiscard]] bool git_says_yes(const std::string& directory, std::vector<std::string> arguments);

// Standard output without its final line feed.
[[nodiscard]] std::string first_line(const std::string& output);

}  // namespace pimlet
