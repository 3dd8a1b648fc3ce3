/*
 * Builds a worktree's status in dependent steps: the path is resolved to a worktree, its fork
 * point found, the files changed since then listed, and the commits on both sides counted. The
 * first step that fails ends the call with its own error text.
 */
#include "services/worktree_status.h"

#include <charconv>
#include <sstream>

#include "services/git_command.h"

namespace pimlet {

std::expected<WorktreeStatus, std::string> worktree_status(const std::string& path) {
    auto worktree = find_pimlet_worktree(path);
    if (!worktree) return std::unexpected(std::move(worktree.error()));
    auto since = fork_point(*worktree);
    if (!since) return std::unexpected(std::move(since.error()));
    auto files = changed_files(*worktree, *since);
    if (!files) return std::unexpected(std::move(files.error()));

    WorktreeStatus status{worktree->branch, worktree->base, 0, 0, std::move(*files)};
    // "<behind><TAB><ahead>": the left side is the base.
    auto counts = git_output(worktree->path, {"rev-list", "--left-right", "--count",
                                              "--end-of-options", worktree->base + "...HEAD"});
    if (!counts) return std::unexpected(std::move(counts.error()));
    std::istringstream numbers(*counts);
    // Reading order matters: an output of "3\t5" gives behind = 3 and ahead = 5.
    numbers >> status.behind >> status.ahead;
    return status;
}

}  // namespace pimlet
