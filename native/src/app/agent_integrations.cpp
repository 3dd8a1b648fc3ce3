/*
 * Plans, writes and reports the edits that make three command-line agents call this program from
 * their settings files. plan_install and plan_remove collect old and new texts in an
 * IntegrationPlan through current_file and add_change, without writing. describe_plan renders that
 * plan, and apply_plan compares the disk with its old texts before it writes the new ones.
 * integration_status compares the files with the output of the builders an install uses,
 * entries_for and notify_setting, so these decide both what is written and what counts as current.
 */
#include "app/agent_integrations.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "app/codex_notify.h"
#include "app/hook_settings.h"
#include "shell/atomic_file.h"
#include "support/subprocess.h"

namespace pimlet {
namespace {

constexpr std::string_view kBackupSuffix = ".pimlet-backup";

// A shell word: hooks are run by a shell, and the path may hold spaces.
std::string shell_word(std::string_view text) {
    // Within single quotes a shell takes every character literally except the quote itself, so a
    // quote closes the word, adds an escaped quote and opens the word again: it's becomes
    // 'it'\''s'.
    std::string word = "'";
    for (const char c : text) {
        if (c == '\'')
            word += "'\\''";
        else
            word.push_back(c);
    }
    return word + "'";
}

// The executable is quoted because its path may hold spaces; the agent name goes in bare, so it
// has to be a plain word. Names other than "claude" and "gemini" get the last branch, as they do
// in hook_file, so a new agent needs a branch in both.
HookEntries entries_for(const std::string& agent, const std::string& executable) {
    HookEntries entries;
    entries.command =
        shell_word(executable) + " signal --agent " + agent + " " + std::string(kHookMark);
    if (agent == "claude") {
        entries.events = {{"UserPromptSubmit", false}, {"PreToolUse", true},
                          {"PostToolUse", true},       {"PermissionRequest", true},
                          {"Notification", false},     {"Stop", false},
                          {"StopFailure", false},      {"SessionEnd", false}};
    } else if (agent == "gemini") {
        entries.events = {{"BeforeAgent", false}, {"AfterAgent", false},   {"BeforeTool", true},
                          {"AfterTool", true},    {"Notification", false}, {"SessionEnd", false}};
        entries.named = true;
    } else {
        entries.events = {{"UserPromptSubmit", false},
                          {"PreToolUse", true},
                          {"PostToolUse", true},
                          {"PermissionRequest", true}};
    }
    return entries;
}

std::filesystem::path hook_file(const std::string& agent, const std::filesystem::path& home) {
    if (agent == "claude") return home / ".claude" / "settings.json";
    if (agent == "gemini") return home / ".gemini" / "settings.json";
    return home / ".codex" / "hooks.json";
}

std::filesystem::path codex_config(const std::filesystem::path& home) {
    return home / ".codex" / "config.toml";
}

// The file's text, or why Pimlet may not write it.
std::expected<FileChange, std::string> current_file(const std::filesystem::path& path) {
    FileChange change;
    change.path = path;
    struct stat status {};
    // lstat looks at the link itself; stat would follow it, and the S_ISLNK test below could not
    // match.
    if (::lstat(path.c_str(), &status) == 0) {
        if (S_ISLNK(status.st_mode)) {
            return std::unexpected(path.string() +
                                   " is a symbolic link; Pimlet writes only regular files");
        }
        if (!S_ISREG(status.st_mode))
            return std::unexpected(path.string() + " is not a regular file");
        if (::access(path.c_str(), R_OK | W_OK) != 0)
            return std::unexpected(path.string() + " cannot be written");
        auto read = shell::read_whole_file(path);
        if (!read) return std::unexpected(path.string() + ": " + read.error());
        change.existed = true;
        change.before = std::move(read->contents);
    } else if (errno != ENOENT) {
        // ENOENT alone means that the file is missing. Other failures, such as a folder that may
        // not be searched, are refused, since a file could still be there.
        return std::unexpected(path.string() + ": " + std::strerror(errno));
    } else {
        // A folder that exists must let us make the file in it.
        std::error_code ignored;
        const auto folder = path.parent_path();
        if (std::filesystem::exists(folder, ignored) && ::access(folder.c_str(), W_OK) != 0) {
            return std::unexpected(folder.string() + " cannot be written");
        }
    }
    // A missing file comes back with existed false and an empty before, which the edits then treat
    // as empty text. A missing parent folder passes too, because apply_plan creates it.
    return change;
}

// Reads the file, runs edit on its text and records the result in the plan. When edit returns the
// text unchanged nothing is recorded, so a repeated install that alters nothing yields an empty
// plan, which describe_plan reports as nothing to change.
std::expected<void, std::string> add_change(
    IntegrationPlan& plan, const std::filesystem::path& path,
    const std::function<std::expected<std::string, std::string>(std::string_view)>& edit) {
    auto change = current_file(path);
    if (!change) return std::unexpected(change.error());
    auto after = edit(change->before);
    if (!after)
        return std::unexpected("Pimlet leaves " + path.string() + " alone: " + after.error());
    change->after = std::move(*after);
    if (change->after != change->before) plan.changes.push_back(std::move(*change));
    return {};
}

std::optional<std::string> find_on_path(const std::string& name, const std::string& path_variable) {
    std::string_view rest = path_variable;
    while (!rest.empty()) {
        const auto end = rest.find(':');
        const std::string_view folder = rest.substr(0, end);
        // An empty entry, as in "/usr/bin::/bin", is skipped, although a shell would read it as
        // the current directory.
        if (!folder.empty()) {
            const std::string candidate = std::string(folder) + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        // Without this break the last folder would loop forever: npos + 1 wraps to 0, and
        // remove_prefix(0) leaves rest as it was.
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return std::nullopt;
}

}  // namespace

const std::vector<std::string>& integrated_agents() {
    static const std::vector<std::string> agents = {"claude", "codex", "gemini"};
    return agents;
}

// For Codex the plan can cover two files, hooks.json and config.toml. If either cannot be edited
// the whole plan is dropped, so the caller never gets half of an installation. The chain flag
// matters for config.toml alone.
std::expected<IntegrationPlan, std::string> plan_install(const std::string& agent,
                                                         const IntegrationContext& context,
                                                         bool chain) {
    IntegrationPlan plan{.agent = agent, .changes = {}};
    const HookEntries entries = entries_for(agent, context.executable);
    if (auto added =
            add_change(plan, hook_file(agent, context.home),
                       [&](std::string_view text) { return with_hook_entries(text, entries); });
        !added) {
        return std::unexpected(added.error());
    }
    if (agent == "codex") {
        if (auto added = add_change(plan, codex_config(context.home),
                                    [&](std::string_view text) {
                                        return with_notify_block(text, context.executable, chain);
                                    });
            !added) {
            return std::unexpected(added.error());
        }
    }
    return plan;
}

std::expected<IntegrationPlan, std::string> plan_remove(const std::string& agent,
                                                        const IntegrationContext& context) {
    IntegrationPlan plan{.agent = agent, .changes = {}};
    // True when nothing is at the path. symlink_status does not follow links, so a dangling link
    // counts as present and reaches current_file, which refuses it. Missing files are skipped
    // because current_file would otherwise test whether their folder is writable and could fail a
    // removal that has nothing to remove.
    const auto keep_missing = [](const std::filesystem::path& path) {
        std::error_code ignored;
        return !std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
    };
    if (const auto path = hook_file(agent, context.home); !keep_missing(path)) {
        if (auto added = add_change(
                plan, path, [](std::string_view text) { return without_hook_entries(text); });
            !added) {
            return std::unexpected(added.error());
        }
    }
    if (const auto path = codex_config(context.home); agent == "codex" && !keep_missing(path)) {
        if (auto added = add_change(
                plan, path, [](std::string_view text) { return without_notify_block(text); });
            !added) {
            return std::unexpected(added.error());
        }
    }
    return plan;
}

std::expected<void, std::string> apply_plan(const IntegrationPlan& plan) {
    // This first pass checks every file before the second writes one, so a stale config.toml also
    // keeps hooks.json from being written.
    for (const FileChange& change : plan.changes) {
        auto now = current_file(change.path);
        if (!now) return std::unexpected(now.error());
        // A missing file and an empty one both have an empty before, so existed must be compared
        // as well to notice a file created or deleted since the plan.
        if (now->existed != change.existed || now->before != change.before) {
            return std::unexpected(change.path.string() + " changed since; nothing was written");
        }
    }
    for (const FileChange& change : plan.changes) {
        std::error_code error;
        std::filesystem::create_directories(change.path.parent_path(), error);
        // The error code is tested rather than the return value, which is also false when the
        // folder already exists.
        if (error)
            return std::unexpected(change.path.parent_path().string() + ": " + error.message());
        // The backup must come before the replacement, and its failure returns while the file is
        // still untouched. It is written from change.before, which the first pass has just found
        // equal to the text on disk.
        if (change.existed) {
            auto backup = shell::write_file_atomically(
                change.path.string() + std::string(kBackupSuffix), change.before);
            if (!backup)
                return std::unexpected("cannot keep a backup of " + change.path.string() + ": " +
                                       backup.error());
        }
        if (auto written = shell::write_file_atomically(change.path, change.after); !written) {
            return std::unexpected("cannot write " + change.path.string() + ": " + written.error());
        }
    }
    return {};
}

AgentIntegration integration_status(const std::string& agent, const IntegrationContext& context) {
    AgentIntegration status{.agent = agent,
                            .found_at = find_on_path(agent, context.path_variable),
                            .version = {},
                            .hooks = HooksState::not_installed};
    // A program that is found but fails to run with --version keeps its found_at and leaves
    // version empty. Of a longer output the first line is kept; without a line feed, find gives
    // npos and substr takes it all.
    if (status.found_at) {
        if (auto run = run_program({*status.found_at, "--version"}); run && run->succeeded()) {
            const auto& out = run->standard_output;
            status.version = out.substr(0, out.find('\n'));
        }
    }
    // A hook file that is missing or cannot be read counts as having no hooks; status reports no
    // error for it.
    const auto read = shell::read_whole_file(hook_file(agent, context.home));
    const HookPresence presence =
        read ? hook_presence(read->contents, entries_for(agent, context.executable))
             : HookPresence::absent;
    bool current = presence == HookPresence::current;
    bool any = presence != HookPresence::absent;
    // Codex is current only when both files are. A notify line left in Pimlet's block sets any
    // even without hooks, so a half-removed installation shows as out of date rather than not
    // installed.
    if (agent == "codex") {
        const auto config = shell::read_whole_file(codex_config(context.home));
        const std::string setting = config ? notify_block_setting(config->contents) : std::string();
        any = any || !setting.empty();
        // A chained program of the user's follows Pimlet's own arguments.
        std::string own = notify_setting(context.executable);
        // Dropping the closing bracket leaves a prefix such as notify = ["/opt/pimlet", "signal",
        // "--agent", "codex" that must be followed by "]" or by the "--then" argument. The prefix
        // holds the executable's path, so a program that has moved makes the setting out of date.
        own.pop_back();
        current = current && (setting == own + "]" || setting.starts_with(own + ", \"--then\""));
    }
    status.hooks = current ? HooksState::installed
                   : any   ? HooksState::out_of_date
                           : HooksState::not_installed;
    return status;
}

std::string describe_plan(const IntegrationPlan& plan) {
    if (plan.changes.empty()) return "Nothing to change for " + plan.agent + ".\n";
    std::string text;
    for (const FileChange& change : plan.changes) {
        text += (change.existed ? "Rewrite " : "Create ") + change.path.string();
        if (change.existed)
            text += " (the old file is kept as " + change.path.filename().string() +
                    std::string(kBackupSuffix) + ")";
        text += ":\n" + change.after;
        // The line feed is added to the shown text alone; apply_plan writes change.after as it is.
        if (!change.after.ends_with('\n')) text += "\n";
        text += "\n";
    }
    return text;
}

std::string hooks_state_name(HooksState state) {
    switch (state) {
        case HooksState::installed:
            return "installed";
        case HooksState::out_of_date:
            return "out of date";
        case HooksState::not_installed:
            break;
    }
    return "not installed";
}

}  // namespace pimlet
