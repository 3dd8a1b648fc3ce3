/*
 * Merges a worktree's branch into its base inside the repository's own checkout. merge_worktree
 * first makes sure that the worktree has nothing uncommitted, that the checkout is on the base and
 * that its tracked files are unchanged; only then does it count the commits and merge. A merge
 * that stops halfway is aborted after conflicts_in has collected the names for the error text.
 */
#include "services/worktree_merge.h"

#include <sstream>

#include "services/git_command.h"
#include "services/pimlet_worktree.h"
#include "services/worktree_changes.h"
#include "support/utf8.h"

namespace pimlet {
namespace {

// The conflicted paths of a stopped merge, one per line.
std::string conflicts_in(const std::string& checkout) {
    auto names = git_output(checkout, {"diff", "--name-only", "--diff-filter=U", "-z"});
    // An empty answer sends the caller to its general failure message.
    if (!names) return {};
    std::string listed;
    std::istringstream fields(*names);
    for (std::string name; std::getline(fields, name, '\0');) {
        if (!name.empty()) listed += (listed.empty() ? "" : ", ") + decode_utf8_lossy(name);
    }
    return listed;
}

}  // namespace

std::expected<MergedWorktree, std::string> merge_worktree(const std::string& path) {
    auto worktree = find_pimlet_worktree(path);
    if (!worktree) return std::unexpected(std::move(worktree.error()));
    const std::string& checkout = worktree->repository;

    auto own = has_uncommitted_changes(worktree->path);
    if (!own) return std::unexpected(std::move(own.error()));
    if (*own) return std::unexpected("Commit the changes in " + worktree->path + " first");
    // Git merges into whatever is checked out, so the checkout has to be on the base already; this
    // command fails on a detached HEAD.
    auto current = git_output(checkout, {"symbolic-ref", "--quiet", "--short", "HEAD"});
    if (!current || first_line(*current) != worktree->base) {
        return std::unexpected(checkout + " is on " +
                               (current ? first_line(*current) : std::string("a detached HEAD")) +
                               ", not " + worktree->base + ": nothing was merged");
    }
    // Untracked files do not block the merge here; git itself refuses one that would overwrite
    // them.
    auto status = git_output(checkout, {"status", "--porcelain", "-z", "--no-renames",
                                        "--untracked-files=no", "--ignore-submodules=dirty"});
    if (!status) return std::unexpected(std::move(status.error()));
    if (!status->empty()) {
        return std::unexpected(checkout + " has uncommitted changes: nothing was merged");
    }
    // Counts the commits reachable from the branch but not from the base. It has to run before the
    // merge, after which the range would be empty.
    auto pending = git_output(checkout, {"rev-list", "--count", "--end-of-options",
                                         worktree->base + ".." + worktree->branch});
    if (!pending) return std::unexpected(std::move(pending.error()));
    MergedWorktree merged{worktree->base, std::stoull(first_line(*pending))};
    // An already merged branch is a success with 0 commits, not an error.
    if (merged.commits == 0) return merged;

    auto merge =
        run_git(checkout, {"merge", "--no-edit", "--quiet", "--end-of-options", worktree->branch});
    if (!merge) return std::unexpected(std::move(merge.error()));
    if (merge->exit_status == 0) return merged;

    // Read before the abort, which clears the unmerged entries this list comes from.
    const std::string conflicts = conflicts_in(checkout);
    // MERGE_HEAD exists only while a merge is unfinished; if git refused to start one, there is
    // nothing to abort.
    if (git_says_yes(checkout, {"rev-parse", "--quiet", "--verify", "MERGE_HEAD"}))
        (void)run_git(checkout, {"merge", "--abort"});
    if (!conflicts.empty()) {
        return std::unexpected("Merging " + worktree->branch + " into " + worktree->base +
                               " conflicts in " + conflicts + ": nothing was merged");
    }
    // Both streams are shown because git writes some of its merge messages to standard output.
    return std::unexpected("The merge failed: " +
                           std::string(trim_unicode_whitespace(
                               decode_utf8_lossy(merge->standard_error + merge->standard_output))));
}

}  // namespace pimlet
