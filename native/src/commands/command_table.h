/*
 * Declares at compile time which commands exist, which queue each runs on and which arguments it
 * takes. Each entry of kCommands points at one of the argument arrays above it, and commands with
 * the same arguments share an array. find_command turns a name into its entry; decode_arguments
 * then walks the entry's arguments in the order written here. Changing an array therefore changes
 * what calls are accepted and which error is reported first.
 */
#pragma once

#include <array>
#include <span>
#include <string_view>

// Pure data, free of std::expected: the fuzz target is built with a clang whose libstdc++ headers
// do not offer it.

namespace pimlet {

// The JSON types an argument can have. Only optional_string may be null or missing; the others are
// required. A new enumerator needs its own case in convert, which otherwise rejects each value of
// that type, and in expected_text for the message.
enum class ArgumentType { string, optional_string, u16, u32, u64, boolean };

struct ArgumentSpec {
    std::string_view key;
    ArgumentType type;
};

// Which queue a command runs on: terminal commands one at a time in arrival order, services
// beside them so that no slow scan ever delays a keystroke.
enum class CommandLane { terminal, service };

// One command's name, queue and arguments, the arguments in the order they are decoded.
struct CommandSpec {
    std::string_view name;
    CommandLane lane;
    // A view, not a copy: the array behind it must have static storage, as the ones below do.
    std::span<const ArgumentSpec> arguments;
};

namespace command_arguments {
using enum ArgumentType;
// Type and size are spelled out because an empty list gives template deduction nothing to work
// from.
inline constexpr std::array<ArgumentSpec, 0> none{};
inline constexpr std::array create_terminal_in{ArgumentSpec{"cwd", optional_string}};
inline constexpr std::array write_terminal{ArgumentSpec{"id", string},
                                           ArgumentSpec{"data", string}};
// Decoding accepts 0 to 65535 for both sizes, so zero gets through and 65536 is refused.
inline constexpr std::array resize_terminal{ArgumentSpec{"id", string}, ArgumentSpec{"cols", u16},
                                            ArgumentSpec{"rows", u16}};
// Shared by close_terminal, get_foreground_process and get_terminal_input.
inline constexpr std::array terminal_id{ArgumentSpec{"id", string}};
// Shared by five commands, from get_git_branch to open_folder; a key added here would apply to all
// of them.
inline constexpr std::array path{ArgumentSpec{"path", string}};
inline constexpr std::array ack_output{ArgumentSpec{"id", string}, ArgumentSpec{"bytes", u64}};
inline constexpr std::array read_shell_history{ArgumentSpec{"query", string},
                                               ArgumentSpec{"limit", u64}};
// force must be present and a JSON boolean: 1 or "true" is rejected, and leaving it out is an
// error rather than a false.
inline constexpr std::array kill_process{ArgumentSpec{"pid", u32}, ArgumentSpec{"force", boolean}};
inline constexpr std::array set_dock_badge{ArgumentSpec{"count", u32}};
inline constexpr std::array open_url{ArgumentSpec{"url", string}};
// Four strings, all required. A call that carries only title is told that window is missing, since
// decoding stops at the first gap.
inline constexpr std::array show_notification{
    ArgumentSpec{"window", string}, ArgumentSpec{"tab", string}, ArgumentSpec{"title", string},
    ArgumentSpec{"body", string}};
inline constexpr std::array withdraw_notification{ArgumentSpec{"tab", string}};
inline constexpr std::array create_worktree{ArgumentSpec{"repo", string},
                                            ArgumentSpec{"name", string},
                                            ArgumentSpec{"base", optional_string}};
// Without file, or with null for it, the handler gets an empty optional, which stays distinct from
// an empty string.
inline constexpr std::array worktree_diff{ArgumentSpec{"path", string},
                                          ArgumentSpec{"file", optional_string}};
inline constexpr std::array commit_worktree{ArgumentSpec{"path", string},
                                            ArgumentSpec{"message", string}};
inline constexpr std::array remove_worktree{ArgumentSpec{"path", string},
                                            ArgumentSpec{"force", boolean}};
}  // namespace command_arguments

// The commands of the bridge. The dispatcher pairs each with its handler, in this order.
inline constexpr std::array<CommandSpec, 25> kCommands{{
    {"create_terminal", CommandLane::terminal, command_arguments::none},
    {"create_terminal_in", CommandLane::terminal, command_arguments::create_terminal_in},
    {"write_terminal", CommandLane::terminal, command_arguments::write_terminal},
    {"resize_terminal", CommandLane::terminal, command_arguments::resize_terminal},
    {"close_terminal", CommandLane::terminal, command_arguments::terminal_id},
    {"get_git_branch", CommandLane::service, command_arguments::path},
    {"read_shell_history", CommandLane::service, command_arguments::read_shell_history},
    {"scan_processes", CommandLane::service, command_arguments::none},
    {"kill_process", CommandLane::service, command_arguments::kill_process},
    {"set_dock_badge", CommandLane::service, command_arguments::set_dock_badge},
    {"stat_file", CommandLane::service, command_arguments::path},
    {"open_url", CommandLane::service, command_arguments::open_url},
    {"get_foreground_process", CommandLane::service, command_arguments::terminal_id},
    {"get_terminal_input", CommandLane::service, command_arguments::terminal_id},
    {"ack_output", CommandLane::terminal, command_arguments::ack_output},
    {"list_terminals", CommandLane::terminal, command_arguments::none},
    {"show_notification", CommandLane::service, command_arguments::show_notification},
    {"withdraw_notification", CommandLane::service, command_arguments::withdraw_notification},
    {"create_worktree", CommandLane::service, command_arguments::create_worktree},
    {"worktree_status", CommandLane::service, command_arguments::path},
    {"worktree_diff", CommandLane::service, command_arguments::worktree_diff},
    {"commit_worktree", CommandLane::service, command_arguments::commit_worktree},
    {"merge_worktree", CommandLane::service, command_arguments::path},
    {"remove_worktree", CommandLane::service, command_arguments::remove_worktree},
    {"open_folder", CommandLane::service, command_arguments::path},
}};

// The command of that exact name, or null.
[[nodiscard]] constexpr const CommandSpec* find_command(std::string_view name) {
    // Compares whole names, case included, and the first match wins. The pointer leads into
    // kCommands itself, so it stays valid for the whole program and must not be freed.
    for (const CommandSpec& command : kCommands) {
        if (command.name == name) return &command;
    }
    return nullptr;
}

}  // namespace pimlet
