/*
 * Turns a command name with JSON arguments into one handler call, and the handler's outcome into
 * JSON or an error text. dispatch finds the command, decodes its arguments, claims the terminal
 * they name and then runs the handler that stands at the command's own index in kRoutes. Handlers
 * that touch terminals pass a callback to with_ptys or with_registry, which runs it under the
 * lock, and do slower work on the copied results afterwards. Once the handler is back, dispatch
 * records a created terminal or forgets a closed one. page_gone is the other path into that
 * ownership state, for a page that leaves.
 */
#include "commands/dispatcher.h"

#include <array>
#include <exception>
#include <new>

#include "commands/argument_decoding.h"
#include "commands/terminal_reclaim.h"
#include "pty/foreground_process.h"
#include "services/current_directory.h"
#include "services/desktop_notice.h"
#include "services/file_metadata.h"
#include "services/folder_opener.h"
#include "services/git_branch.h"
#include "services/process_ancestry.h"
#include "services/process_scanner.h"
#include "services/roots_with_children.h"
#include "services/shell_history.h"
#include "services/url_opener.h"
#include "services/worktree_commit.h"
#include "services/worktree_create.h"
#include "services/worktree_diff.h"
#include "services/worktree_merge.h"
#include "services/worktree_remove.h"
#include "services/worktree_status.h"

namespace pimlet {
namespace {

using nlohmann::ordered_json;

// Neither create command takes a size, so a terminal starts at 80 by 24 until resize_terminal
// changes it.
constexpr uint16_t kDefaultColumns = 80;
constexpr uint16_t kDefaultRows = 24;

using Handler = CommandResult (*)(const CommandContext&, const Arguments&);

// Handlers are picked by index, not by this name; the name serves the compile-time comparison with
// kCommands.
struct Route {
    std::string_view name;
    Handler handler;
};

// The result of one PtyManager call made under the lock: the lock's own failure or the call's.
template <class T>
CommandResult flatten(std::expected<std::expected<T, std::string>, std::string> outcome,
                      auto to_result) {
    // The outer layer has to be tested first: when the lock itself failed there is no inner result
    // to look at. Both failures leave as the same kind of error text, so a caller cannot tell
    // which layer it came from.
    if (!outcome) return std::unexpected(std::move(outcome.error()));
    if (!*outcome) return std::unexpected(std::move(outcome->error()));
    return to_result(std::move(**outcome));
}

// The success answer of commands with nothing to report, and also the answer for "there is none".
// It holds a value, so callers see it as a success and not as an error.
CommandResult null_result() { return ordered_json(nullptr); }

// The new id leaves as a bare JSON string. dispatch relies on that form to recognise a created
// terminal and record its owner.
CommandResult created(std::expected<std::expected<std::string, std::string>, std::string> outcome) {
    return flatten(std::move(outcome), [](std::string id) { return ordered_json(std::move(id)); });
}

// The void counterpart of flatten, which cannot be used here because it moves a value out of the
// inner result and a void result has none.
CommandResult done(std::expected<std::expected<void, std::string>, std::string> outcome) {
    if (!outcome) return std::unexpected(std::move(outcome.error()));
    if (!*outcome) return std::unexpected(std::move(outcome->error()));
    return null_result();
}

// The to_json overload is chosen by the record type, so a new kind of record needs its own
// overload before it can be listed.
template <class Records>
ordered_json json_array(const Records& records) {
    // Starting from an explicit array makes an empty list come out as [] and not as null.
    ordered_json array = ordered_json::array();
    for (const auto& record : records) array.push_back(to_json(record));
    return array;
}

CommandResult create_terminal(const CommandContext& context, const Arguments&) {
    return created(context.state.with_ptys([](PtyManager& ptys) {
        return ptys.create_in(kDefaultColumns, kDefaultRows, std::nullopt);
    }));
}

CommandResult create_terminal_in(const CommandContext& context, const Arguments& args) {
    // When the call gives no cwd this is an empty optional, and the terminal is created just as
    // create_terminal does it.
    const auto& cwd = args.optional_string("cwd");
    return created(context.state.with_ptys(
        [&](PtyManager& ptys) { return ptys.create_in(kDefaultColumns, kDefaultRows, cwd); }));
}

CommandResult write_terminal(const CommandContext& context, const Arguments& args) {
    return done(context.state.with_ptys(
        [&](PtyManager& ptys) { return ptys.write(args.string("id"), args.string("data")); }));
}

CommandResult resize_terminal(const CommandContext& context, const Arguments& args) {
    return done(context.state.with_ptys([&](PtyManager& ptys) {
        return ptys.resize(args.string("id"), args.u16("cols"), args.u16("rows"));
    }));
}

CommandResult close_terminal(const CommandContext& context, const Arguments& args) {
    // The callback returns nothing, so there is one layer to check, the lock's. That is why this
    // does not go through done, which expects two.
    auto closed = context.state.with_ptys([&](PtyManager& ptys) { ptys.close(args.string("id")); });
    if (!closed) return std::unexpected(std::move(closed.error()));
    return null_result();
}

CommandResult get_git_branch_command(const CommandContext&, const Arguments& args) {
    auto branch = get_git_branch(args.string("path"));
    // A path without a branch is an ordinary answer, null, and not an error.
    if (!branch) return null_result();
    return ordered_json(std::move(*branch));
}

CommandResult read_shell_history_command(const CommandContext&, const Arguments& args) {
    return json_array(read_shell_history(args.string("query"), args.u64("limit")));
}

CommandResult list_terminals(const CommandContext& context, const Arguments&) {
    auto listings = context.state.with_ptys([](PtyManager& ptys) { return ptys.list(); });
    if (!listings) return std::unexpected(std::move(listings.error()));
    // The directories are read after the lock is released.
    ordered_json array = ordered_json::array();
    for (const TerminalListing& listing : *listings) {
        // A shell may have ended since the listing was taken, so its directory can be missing by
        // now. Its entry is still listed, with a null cwd.
        auto cwd = current_directory_of(static_cast<uint32_t>(listing.pid));
        ordered_json entry;
        entry["id"] = listing.id;
        entry["cwd"] = cwd ? ordered_json(std::move(*cwd)) : ordered_json(nullptr);
        entry["shell"] = listing.shell;
        array.push_back(std::move(entry));
    }
    return array;
}

CommandResult scan_processes_command(const CommandContext& context, const Arguments&) {
    // The roots are copied under the lock; ps and lsof run after it is released. A scan without
    // roots answers an empty list. The page polls every few seconds while its sidebar exists,
    // mostly over shells that run nothing: those are left out before any tool starts.
    auto roots = context.state.with_ptys([](PtyManager& ptys) { return ptys.child_pids(); });
    // A failed lock is treated like having no terminals: the scan gets empty roots and the command
    // reports no error.
    auto found = scan_processes(roots ? roots_with_children(*roots) : TerminalRoots{});
    // What the page may offer to stop: exactly what this scan listed.
    (void)context.state.with_registry([&](TerminalRegistry& registry) {
        // Clearing and refilling happen in one hold of the lock, so kill_process cannot meet a
        // half-filled set. Each scan replaces the one before: if the first finds 100 and 200 and
        // the second only 200, a request to kill 100 is refused.
        registry.listed_processes.clear();
        for (const DetectedProcess& process : found) registry.listed_processes.insert(process.pid);
    });
    return json_array(found);
}

CommandResult kill_process_command(const CommandContext& context, const Arguments& args) {
    const uint32_t pid = args.u32("pid");
    // Listed by the latest scan, and still under one of the terminals now: a pid that ended
    // since and was handed to another process is not this one.
    auto roots = context.state.with_registry([&](TerminalRegistry& registry) {
        // The lookup and the copy of the shells' pids share one hold of the lock, so both describe
        // the same moment. A pid that was not listed gets empty roots, which leaves the check
        // below nothing to trace it to.
        return registry.listed_processes.contains(pid) ? registry.ptys.child_pids()
                                                       : TerminalRoots{};
    });
    // A failed lock, an unlisted pid and a process no longer under a terminal share this one
    // refusal. It must come before kill_process, which is given only the pid and the force flag.
    if (!roots || !descends_from_terminal(pid, *roots)) {
        return std::unexpected(std::string(kKillProcessNotFromTerminal));
    }
    auto killed = kill_process(pid, args.boolean("force"));
    if (!killed) return std::unexpected(std::move(killed.error()));
    return null_result();
}

CommandResult set_dock_badge(const CommandContext& context, const Arguments& args) {
    context.badge.set_count(args.u32("count"));
    return null_result();
}

CommandResult stat_file_command(const CommandContext&, const Arguments& args) {
    auto metadata = stat_file(args.string("path"));
    if (!metadata) return std::unexpected(std::move(metadata.error()));
    // The metadata record becomes the whole reply, so its to_json overload decides which keys the
    // page sees.
    return to_json(*metadata);
}

CommandResult open_url_command(const CommandContext&, const Arguments& args) {
    auto opened = open_url(args.string("url"));
    if (!opened) return std::unexpected(std::move(opened.error()));
    return null_result();
}

CommandResult get_foreground_process(const CommandContext& context, const Arguments& args) {
    // Only the terminal's own state is read under the lock; /proc is read after it.
    auto group = context.state.with_ptys(
        [&](const PtyManager& ptys) { return ptys.foreground_group(args.string("id")); });
    if (!group) return std::unexpected(std::move(group.error()));
    if (!*group) return std::unexpected(std::move(group->error()));
    // Three layers are unwrapped in turn: the lock, the lookup for this id, and an optional group.
    // The first two are errors; a terminal with no group to report answers null.
    if (!**group) return null_result();
    auto process = describe_foreground_process((**group)->group, (**group)->terminal_path);
    // The group was read before the lock was released and may be gone by now, which also answers
    // null.
    if (!process) return null_result();
    return ordered_json{{"pid", process->pid},
                        {"name", process->name},
                        {"command_line", process->command_line},
                        {"reading_terminal", process->reading_terminal}};
}

CommandResult get_terminal_input(const CommandContext& context, const Arguments& args) {
    auto source = context.state.with_ptys(
        [&](const PtyManager& ptys) { return ptys.input_source(args.string("id")); });
    if (!source) return std::unexpected(std::move(source.error()));
    if (!*source) return std::unexpected(std::move(source->error()));
    // Unwrapped like the group in get_foreground_process: two error layers, then an optional whose
    // absence answers null.
    if (!**source) return null_result();
    const TerminalInputSource& input = ***source;
    // The modes are the copy taken under the lock, so echo, canonical and the group tested here
    // belong to one reading, while the wait itself is examined later, without the lock.
    const bool reading =
        waits_for_input(input.modes.front_group, input.terminal_path, input.modes.canonical);
    return ordered_json{
        {"reading", reading}, {"echo", input.modes.echo}, {"canonical", input.modes.canonical}};
}

CommandResult ack_output(const CommandContext& context, const Arguments& args) {
    return done(context.state.with_ptys([&](PtyManager& ptys) {
        // The count is the "bytes" value of the "pty-output" events, not the length of their text.
        // One invalid byte counts as 1 although its replacement character takes 3 bytes in UTF-8,
        // so counting the text would acknowledge too much.
        return ptys.acknowledge_output(args.string("id"), args.u64("bytes"));
    }));
}

CommandResult show_notification(const CommandContext& context, const Arguments& args) {
    auto notice =
        make_desktop_notice("show_notification", args.string("window"), args.string("tab"),
                            args.string("title"), args.string("body"));
    // Arguments that make no valid notice end here, before the notifier is reached.
    if (!notice) return std::unexpected(std::move(notice.error()));
    auto shown = context.notifier.show(*notice);
    if (!shown) return std::unexpected(std::move(shown.error()));
    return null_result();
}

CommandResult withdraw_notification(const CommandContext& context, const Arguments& args) {
    const std::string& tab = args.string("tab");
    // The tab is checked first, so a refused one never gets to the notifier; the command's name is
    // passed along to the check.
    if (auto checked = check_notice_tab("withdraw_notification", tab); !checked) {
        return std::unexpected(std::move(checked.error()));
    }
    auto withdrawn = context.notifier.withdraw(tab);
    if (!withdrawn) return std::unexpected(std::move(withdrawn.error()));
    return null_result();
}

CommandResult create_worktree_command(const CommandContext&, const Arguments& args) {
    // A call without a base hands over an empty string. The reply's base is the one
    // create_worktree reports, not the argument echoed back.
    auto created = create_worktree(args.string("repo"), args.string("name"),
                                   args.optional_string("base").value_or(""));
    if (!created) return std::unexpected(std::move(created.error()));
    return ordered_json{{"path", created->path},
                        {"branch", created->branch},
                        {"base", created->base},
                        {"repo", created->repository}};
}

CommandResult worktree_status_command(const CommandContext&, const Arguments& args) {
    auto status = worktree_status(args.string("path"));
    if (!status) return std::unexpected(std::move(status.error()));
    ordered_json files = ordered_json::array();
    for (const ChangedFile& file : status->files) {
        // The five pairs form one JSON object per file. "binary" is derived from the missing added
        // count: with 3 added and 1 removed it is false, and without an added count it is true and
        // "added" is null.
        files.push_back(
            {{"path", file.path},
             {"status", file.status},
             {"added", file.added ? ordered_json(*file.added) : ordered_json(nullptr)},
             {"removed", file.removed ? ordered_json(*file.removed) : ordered_json(nullptr)},
             {"binary", !file.added.has_value()}});
    }
    return ordered_json{{"branch", status->branch},
                        {"base", status->base},
                        {"ahead", status->ahead},
                        {"behind", status->behind},
                        {"files", std::move(files)}};
}

CommandResult worktree_diff_command(const CommandContext&, const Arguments& args) {
    auto diff = worktree_diff(args.string("path"), args.optional_string("file").value_or(""));
    if (!diff) return std::unexpected(std::move(diff.error()));
    // The flag travels with the text so that the page can tell a shortened diff from a complete
    // one.
    return ordered_json{{"text", std::move(diff->text)}, {"truncated", diff->truncated}};
}

CommandResult commit_worktree_command(const CommandContext&, const Arguments& args) {
    auto commit = commit_worktree(args.string("path"), args.string("message"));
    if (!commit) return std::unexpected(std::move(commit.error()));
    return ordered_json{{"commit", std::move(*commit)}};
}

CommandResult merge_worktree_command(const CommandContext&, const Arguments& args) {
    auto merged = merge_worktree(args.string("path"));
    if (!merged) return std::unexpected(std::move(merged.error()));
    return ordered_json{{"base", merged->base}, {"commits", merged->commits}};
}

CommandResult remove_worktree_command(const CommandContext&, const Arguments& args) {
    // The force flag is handed on unexamined; whether a removal is refused is decided in
    // remove_worktree, and its reason becomes the error text.
    auto removed = remove_worktree(args.string("path"), args.boolean("force"));
    if (!removed) return std::unexpected(std::move(removed.error()));
    return null_result();
}

CommandResult open_folder_command(const CommandContext&, const Arguments& args) {
    auto opened = open_folder(args.string("path"));
    if (!opened) return std::unexpected(std::move(opened.error()));
    return null_result();
}

// In the order of kCommands, which holds each command's name, queue and arguments.
constexpr std::array<Route, kCommands.size()> kRoutes{{
    {"create_terminal", &create_terminal},
    {"create_terminal_in", &create_terminal_in},
    {"write_terminal", &write_terminal},
    {"resize_terminal", &resize_terminal},
    {"close_terminal", &close_terminal},
    {"get_git_branch", &get_git_branch_command},
    {"read_shell_history", &read_shell_history_command},
    {"scan_processes", &scan_processes_command},
    {"kill_process", &kill_process_command},
    {"set_dock_badge", &set_dock_badge},
    {"stat_file", &stat_file_command},
    {"open_url", &open_url_command},
    {"get_foreground_process", &get_foreground_process},
    {"get_terminal_input", &get_terminal_input},
    {"ack_output", &ack_output},
    {"list_terminals", &list_terminals},
    {"show_notification", &show_notification},
    {"withdraw_notification", &withdraw_notification},
    {"create_worktree", &create_worktree_command},
    {"worktree_status", &worktree_status_command},
    {"worktree_diff", &worktree_diff_command},
    {"commit_worktree", &commit_worktree_command},
    {"merge_worktree", &merge_worktree_command},
    {"remove_worktree", &remove_worktree_command},
    {"open_folder", &open_folder_command},
}};

// Compares the tables while compiling, because dispatch trusts the index alone: with two rows
// swapped, one command would run the other's handler. An extra row does not fit the array, and a
// forgotten last one leaves an empty name that differs from the command's.
constexpr bool routes_follow_command_table() {
    for (size_t i = 0; i < kCommands.size(); ++i) {
        if (kRoutes[i].name != kCommands[i].name) return false;
    }
    return true;
}
static_assert(routes_follow_command_table(), "every command needs its handler, in table order");

// The terminal a command acts on: its "id" argument, when it declares one.
const std::string* terminal_id_of(const CommandSpec& command, const Arguments& args) {
    // The declaration is searched first, so the argument is read only for commands that have a
    // string "id". The returned pointer leads into args and is valid only as long as they are.
    for (const ArgumentSpec& argument : command.arguments) {
        if (argument.key == "id" && argument.type == ArgumentType::string) {
            return &args.string("id");
        }
    }
    return nullptr;
}

}  // namespace

CommandResult Dispatcher::dispatch(std::string_view name, const nlohmann::json& args,
                                   PageId caller) const {
    const CommandSpec* command = find_command(name);
    if (command == nullptr) return std::unexpected(unknown_command_error(name));
    // Decoding, ownership changes and the handler all run inside this block, so an exception from
    // one of them becomes an error reply to this call.
    try {
        DecodedArguments decoded = decode_arguments(*command, args);
        // Returning here, ahead of the claim, means a call with malformed arguments does not
        // change who owns a terminal.
        if (decoded.error) return std::unexpected(std::move(*decoded.error));
        const std::string* terminal = terminal_id_of(*command, decoded.arguments);
        // Claimed before the handler runs, so output the pump collects in the meantime can already
        // go to this page. The claim is made even if the handler then fails.
        if (terminal != nullptr) claim_terminal(context_.state, *terminal, caller);
        // This needs find_command to return a pointer into kCommands itself, not to a copy. For
        // "write_terminal", the third row, the difference is 2, which is its row in kRoutes too.
        auto index = static_cast<size_t>(command - kCommands.data());
        CommandResult result = kRoutes[index].handler(context_, decoded.arguments);
        // The prefix covers both create_terminal and create_terminal_in. Ownership can be recorded
        // only now, because the id does not exist until the handler has succeeded.
        if (result && result->is_string() && name.starts_with("create_terminal")) {
            record_created_terminal(context_.state, result->get<std::string>(), caller);
        } else if (terminal != nullptr && name == "close_terminal") {
            // The claim made above named an owner for this id, so the entry is dropped after the
            // handler has used it.
            forget_closed_terminal(context_.state, *terminal);
        }
        return result;
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so its handler has to stand first or the general
        // one below would take it.
        return std::unexpected(std::string("out of memory in command `") + std::string(name) + "`");
    } catch (const std::exception& error) {
        return std::unexpected("internal error in command `" + std::string(name) +
                               "`: " + error.what());
    }
}

// Ownership is given up first, because that step yields the ids whose credit is then released. A
// failure of the second step is dropped, as no call is waiting for a reply.
void Dispatcher::page_gone(PageId page) const {
    // A page that has gone acknowledges nothing more: its terminals must not wait for it.
    const std::vector<std::string> left = release_page_terminals(context_.state, page);
    (void)context_.state.with_ptys([&](PtyManager& ptys) {
        // Stands in for the ack_output calls that the departed page will no longer make.
        for (const auto& id : left) ptys.release_output_credit(id);
    });
}

// Needs no context, so a caller can choose the lane before dispatching. dispatch does not look at
// the lane, so keeping to it is up to that caller.
std::optional<CommandLane> Dispatcher::lane_of(std::string_view name) {
    const CommandSpec* command = find_command(name);
    if (command == nullptr) return std::nullopt;
    return command->lane;
}

}  // namespace pimlet
