/*
 * Deletes a worktree and its branch, unless that would lose work and `force` is not set. The
 * unforced path counts uncommitted files and commits the base lacks, and refuses with both numbers
 * if either is above zero. Git is then told to force both deletions, so this count is what guards
 * the work.
 */
#include "services/worktree_remove.h"

#include "services/git_command.h"
#include "services/pimlet_worktree.h"
#include "services/worktree_changes.h"

namespace pimlet {
namespace {

// Gives "1 commit" but "0 commits" and "2 commits".
std::string counted(size_t count, const std::string& one) {
    return std::to_string(count) + " " + one + (count == 1 ? "" : "s");
}

}  // namespace

std::expected<void, std::string> remove_worktree(const std::string& path, bool force) {
    auto worktree = find_pimlet_worktree(path);
    if (!worktree) return std::unexpected(std::move(worktree.error()));
    if (!force) {
        auto status = git_output(worktree->path, {"status", "--porcelain", "-z", "--no-renames"});
        if (!status) return std::unexpected(std::move(status.error()));
        size_t files = 0;
        for (size_t at = 0; (at = status->find('\0', at)) != std::string::npos; ++at) ++files;
        auto ahead = git_output(
            worktree->path, {"rev-list", "--count", "--end-of-options", worktree->base + "..HEAD"});
        const size_t commits = ahead ? std::stoull(first_line(*ahead)) : 0;
        if (files > 0 || commits > 0) {
            return std::unexpected("Removing " + worktree->path + " would lose " +
                                   counted(files, "uncommitted file") + " and " +
                                   counted(commits, "commit") + " not in " + worktree->base);
        }
    }
    // The worktree goes first because git refuses to delete a branch that is checked out in one.
    auto removed =
        git_output(worktree->repository, {"worktree", "remove", "--force", "--", worktree->path});
    if (!removed) return std::unexpected(std::move(removed.error()));
    auto deleted =
        git_output(worktree->repository, {"branch", "--quiet", "-D", "--", worktree->branch});
    if (!deleted) return std::unexpected(std::move(deleted.error()));
    return {};
}

}  // namespace pimlet
