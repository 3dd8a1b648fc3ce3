#pragma once

#include <cstdint>
#include <expected>
#include <string>

namespace pimlet {

struct MergedWorktree {
    std::string base;
    uint64_t commits = 0;  // the commits of the branch that the base had not had
};

// Merges a Pimlet worktree's branch into its base, in the repository's own checkout. Refused, with
// nothing changed, when that checkout has uncommitted changes or is on another branch, when the
// worktree has uncommitted changes, or when the merge conflicts (it is then aborted).
[[nodiscard]] std::expected<MergedWorktree, std::string> merge_worktree(const std::string& path);

}  // namespace pimlet
