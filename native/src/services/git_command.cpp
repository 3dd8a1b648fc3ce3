/*
 * Runs git as a child process and reports the outcome in three degrees of detail. run_git fails
 * only when git did not run to its own exit, and passes on any exit status. git_output builds on
 * it and turns a nonzero status into an error text, while git_says_yes folds every failure into
 * false.
 */
#include "services/git_command.h"

#include "support/os_error.h"
#include "support/subprocess.h"
#include "support/utf8.h"

namespace pimlet {

std::expected<GitOutput, std::string> run_git(const std::string& directory,
                                              std::vector<std::string> arguments) {
    // Copied before "git" goes to the front, so that the error texts can name the subcommand.
    const std::string subcommand = arguments.empty() ? std::string() : arguments.front();
    arguments.insert(arguments.begin(), "git");
    RunOptions options;
    options.cwd = directory;
    // Git fails rather than asks for credentials on the terminal, and skips locks it can do
    // without, such as the one for refreshing the index during status.
    options.environment = {"GIT_TERMINAL_PROMPT=0", "GIT_OPTIONAL_LOCKS=0"};
    options.time_limit = kGitTimeLimit;
    auto run = run_program(arguments, options);
    if (!run) {
        return std::unexpected("git " + subcommand + " could not start in " + directory + ": " +
                               os_error_text(run.error()));
    }
    // Tested before the exit status, so a run stopped by the limit is not reported as a signal.
    if (run->timed_out) {
        return std::unexpected("git " + subcommand + " took longer than " +
                               std::to_string(kGitTimeLimit.count()) + " s and was stopped");
    }
    if (!run->exit_status) return std::unexpected("git " + subcommand + " was ended by a signal");
    return GitOutput{*run->exit_status, std::move(run->standard_output),
                     std::move(run->standard_error)};
}

std::expected<std::string, std::string> git_output(const std::string& directory,
                                                   std::vector<std::string> arguments) {
    const std::string subcommand = arguments.empty() ? std::string() : arguments.front();
    auto run = run_git(directory, std::move(arguments));
    if (!run) return std::unexpected(std::move(run.error()));
    if (run->exit_status != 0) {
        std::string message(trim_unicode_whitespace(decode_utf8_lossy(run->standard_error)));
        if (message.empty()) message = "git " + subcommand + " failed";
        return std::unexpected(std::move(message));
    }
    return std::move(run->standard_output);
}

bool git_says_yes(const std::string& directory, std::vector<std::string> arguments) {
    auto run = run_git(directory, std::move(arguments));
    return run && run->exit_status == 0;
}

// Without a line feed, find answers npos and the whole text is kept; "a\nb\n" gives "a".
std::string first_line(const std::string& output) { return output.substr(0, output.find('\n')); }

}  // namespace pimlet
