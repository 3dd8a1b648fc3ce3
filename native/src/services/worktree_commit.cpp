/*
 * Turns everything pending in a worktree into one commit. The message, the worktree and the
 * presence of changes are checked before the index is touched, then come staging, committing and
 * reading HEAD back. A commit that fails, for example in a hook, leaves the changes staged.
 */
#include "services/worktree_commit.h"

#include "services/git_command.h"
#include "services/pimlet_worktree.h"
#include "services/worktree_changes.h"
#include "support/utf8.h"

namespace pimlet {

std::expected<std::string, std::string> commit_worktree(const std::string& path,
                                                        const std::string& message) {
    // Whitespace is trimmed only for this test; git receives the message as given.
    if (trim_unicode_whitespace(message).empty()) {
        return std::unexpected(std::string("A commit needs a message"));
    }
    auto worktree = find_pimlet_worktree(path);
    if (!worktree) return std::unexpected(std::move(worktree.error()));
    auto uncommitted = has_uncommitted_changes(worktree->path);
    if (!uncommitted) return std::unexpected(std::move(uncommitted.error()));
    if (!*uncommitted) return std::unexpected("Nothing to commit in " + worktree->path);

    auto staged = git_output(worktree->path, {"add", "--all", "--", "."});
    if (!staged) return std::unexpected(std::move(staged.error()));
    auto committed = git_output(worktree->path, {"commit", "--quiet", "--message", message});
    if (!committed) return std::unexpected("The commit failed: " + committed.error());
    // The commit runs with --quiet, so its hash has to be asked for separately.
    auto head = git_output(worktree->path, {"rev-parse", "HEAD"});
    if (!head) return std::unexpected(std::move(head.error()));
    return first_line(*head);
}

}  // namespace pimlet
