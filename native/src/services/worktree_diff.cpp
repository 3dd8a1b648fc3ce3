/*
 * Builds one diff text for a worktree by joining a separate git diff for each changed file.
 * worktree_diff gets the files from changed_files, measured from the fork point, and diff_of picks
 * the git command by the file's status. The joined bytes are cut to the limit first and decoded to
 * UTF-8 last.
 */
#include "services/worktree_diff.h"

#include "services/git_command.h"
#include "services/worktree_changes.h"
#include "support/utf8.h"

namespace pimlet {
namespace {

// These override the user's git configuration, which could otherwise add colours, run external
// diff or conversion programs, or change the path prefixes.
const std::vector<std::string> kDiffOptions = {"--no-color",      "--no-ext-diff",
                                               "--no-textconv",   "--no-renames",
                                               "--src-prefix=a/", "--dst-prefix=b/"};

// A diff of `file`; git diff --no-index exits with 1 when the files differ.
std::expected<std::string, std::string> diff_of(const PimletWorktree& worktree,
                                                const std::string& since, const ChangedFile& file) {
    std::vector<std::string> arguments = {"diff"};
    arguments.insert(arguments.end(), kDiffOptions.begin(), kDiffOptions.end());
    if (file.status == "untracked") {
        // Git has no earlier version of an untracked file, so it is compared with /dev/null and
        // shows as wholly added.
        arguments.insert(arguments.end(), {"--no-index", "--", "/dev/null", file.git_path});
    } else {
        // Without the literal marker, git would read a name such as "a[1].txt" as a pattern.
        arguments.insert(arguments.end(), {since, "--", ":(literal)" + file.git_path});
    }
    auto run = run_git(worktree.path, std::move(arguments));
    if (!run) return std::unexpected(std::move(run.error()));
    if (run->exit_status > 1) {
        return std::unexpected(std::string(trim_unicode_whitespace(run->standard_error)));
    }
    return std::move(run->standard_output);
}

}  // namespace

std::expected<WorktreeDiff, std::string> worktree_diff(const std::string& path,
                                                       const std::string& file) {
    auto worktree = find_pimlet_worktree(path);
    if (!worktree) return std::unexpected(std::move(worktree.error()));
    auto since = fork_point(*worktree);
    if (!since) return std::unexpected(std::move(since.error()));
    auto files = changed_files(*worktree, *since);
    if (!files) return std::unexpected(std::move(files.error()));

    std::string text;
    bool found = file.empty();
    for (const ChangedFile& changed : *files) {
        // Compares the decoded name callers see. Different git names can decode to the same text,
        // so the loop goes on after a match.
        if (!file.empty() && changed.path != file) continue;
        found = true;
        auto diff = diff_of(*worktree, *since, changed);
        if (!diff) return std::unexpected(std::move(diff.error()));
        text += *diff;
        // Anything further would be cut off below, so the remaining files need no git run.
        if (text.size() > kWorktreeDiffLimit) break;
    }
    if (!found) return std::unexpected("\"" + file + "\" has not changed in " + worktree->path);
    WorktreeDiff result;
    result.truncated = text.size() > kWorktreeDiffLimit;
    if (result.truncated) {
        // Cut at a line's end so that the last line shown is whole.
        const size_t cut = text.rfind('\n', kWorktreeDiffLimit);
        // The newline itself is kept: with the last one at index 524200, 524201 bytes remain. A
        // single line longer than the limit is cut at the limit.
        text.resize(cut == std::string::npos ? kWorktreeDiffLimit : cut + 1);
    }
    // Decoding after the cut also replaces a character that the cut split.
    result.text = decode_utf8_lossy(text);
    return result;
}

}  // namespace pimlet
