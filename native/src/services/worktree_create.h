#pragma once

#include <expected>
#include <string>

namespace pimlet {

struct CreatedWorktree {
    std::string path;
    std::string branch;
    std::string base;
    std::string repository;  // the top of the repository's own checkout
};

// The longest name Pimlet accepts for a worktree (its branch and folder name).
inline constexpr size_t kWorktreeNameLimit = 100;

// Makes branch pimlet/<name> from `base` (the repository's current branch when empty) and its
// worktree in Pimlet's folder, then copies in the files listed in the repository's
// .worktreeinclude. `repository` is any folder inside the repository ("~" is HOME).
[[nodiscard]] std::expected<CreatedWorktree, std::string> create_worktree(
    const std::string& repository, const std::string& name, const std::string& base);

}  // namespace pimlet
