#pragma once

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace pimlet {

struct RunOptions {
    // Working directory of the program; the program cannot be started when it does not exist.
    std::optional<std::string> cwd;
    // Capture standard output and error (standard input is then /dev/null); otherwise the program
    // inherits this process's three standard streams.
    bool capture = true;
    // "NAME=value" entries that replace or add to this process's environment for the program.
    std::vector<std::string> environment;
    // With capture: past this the program and everything it started in its process group are
    // killed, and the result says it timed out.
    std::optional<std::chrono::milliseconds> time_limit;
};

struct RunResult {
    // The exit status of a normal exit; empty when a signal ended the program.
    std::optional<int> exit_status;
    std::string standard_output;
    std::string standard_error;
    bool timed_out = false;

    [[nodiscard]] bool succeeded() const { return exit_status == 0; }
};

// Runs a program directly (found through PATH, never through a shell) and waits for it to end.
// Fails with the errno of the start failure (a missing program, a missing working directory).
[[nodiscard]] std::expected<RunResult, int> run_program(const std::vector<std::string>& argv,
                                                        const RunOptions& options = {});

// Starts a program (found through PATH, never through a shell) detached from this process: in a
// session of its own, its standard streams on /dev/null, started by a middle process that ends
// at once, so that the system reaps it and nobody here waits for it. Returns as soon as the
// program runs, or with the errno of its failed start.
[[nodiscard]] std::expected<void, int> start_detached(const std::vector<std::string>& argv);

}  // namespace pimlet
