/*
 * Turns the program's arguments into LaunchOptions in one left-to-right pass, then settles what
 * depends on more than one of them. The first argument that cannot be read ends the pass with an
 * error, so a bad option is reported even when --help stands before it. Nothing is printed here
 * and no directory is looked up: the caller acts on the result.
 */
#include "app/command_line.h"

namespace pimlet {

std::expected<LaunchOptions, std::string> parse_command_line(
    std::span<const std::string_view> arguments) {
    LaunchOptions options;
    bool wants_help = false;
    bool wants_version = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument == "-h" || argument == "--help") {
            wants_help = true;
        } else if (argument == "--version") {
            wants_version = true;
        } else if (argument == "--automation") {
            options.automation = true;
        } else if (argument == "--new-tab") {
            options.new_tab = true;
        } else if (argument == "--cwd" || argument.starts_with("--cwd=")) {
            std::string_view directory;
            if (argument == "--cwd") {
                // The directory is the next argument, whatever it looks like: `--cwd --new-tab`
                // takes "--new-tab" as the directory, leaves new_tab unset and is then turned down
                // by the check after the loop.
                if (i + 1 == arguments.size()) return std::unexpected("--cwd needs a directory");
                directory = arguments[++i];
            } else {
                directory = argument.substr(std::string_view("--cwd=").size());
            }
            // Catches both `--cwd=` and `--cwd ""`.
            if (directory.empty()) return std::unexpected("--cwd needs a directory");
            options.cwd = std::string(directory);
        } else if (argument.starts_with("-")) {
            return std::unexpected("unknown option \"" + std::string(argument) + "\"");
        } else {
            return std::unexpected("unexpected argument \"" + std::string(argument) + "\"");
        }
    }
    // Checked after the loop so that the order is free: `--cwd DIR --new-tab` is as good as
    // `--new-tab --cwd DIR`.
    if (options.cwd && !options.new_tab) {
        return std::unexpected("--cwd says where a new tab starts: use it with --new-tab");
    }
    // Asking for help wins over everything else that parsed, as with GNU tools.
    if (wants_help) {
        options.action = LaunchAction::help;
    } else if (wants_version) {
        options.action = LaunchAction::version;
    }
    return options;
}

std::string usage_text() {
    return "Usage: pimlet [OPTION...]\n"
           "       pimlet signal ...   (for agents' hooks: see pimlet signal --help)\n"
           "       pimlet integrations status | install AGENT [--yes] | remove AGENT\n"
           "\n"
           "A terminal workspace for shells and command-line coding agents.\n"
           "When Pimlet is already running, a second launch raises its window instead.\n"
           "\n"
           "Options:\n"
           "  --new-tab      open a new tab in the running Pimlet (or start it with one)\n"
           "  --cwd DIR      start the new tab's shell in DIR (with --new-tab)\n"
           "  --automation   start a separate instance that WebKitWebDriver can drive\n"
           "  -h, --help     show this help and exit\n"
           "  --version      print the version and exit\n"
           "\n"
           "Environment:\n"
           "  PIMLET_DEBUG=1 log debug messages as well\n";
}

}  // namespace pimlet
