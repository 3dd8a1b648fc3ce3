#pragma once

#include <cstddef>
#include <expected>
#include <string>

namespace pimlet {

// As much of a diff as a reply or an attachment carries.
inline constexpr size_t kWorktreeDiffLimit = 512 * 1024;

struct WorktreeDiff {
    std::string text;  // a unified diff, bytes that are not UTF-8 replaced by U+FFFD
    bool truncated = false;
};

// The unified diff of a Pimlet worktree against its base, committed and uncommitted changes and
// new files alike: of one changed file (named as worktree_status names it), or of all of them when
// `file` is empty. Binary files are named, not shown.
[[nodiscard]] std::expected<WorktreeDiff, std::string> worktree_diff(const std::string& path,
                                                                     const std::string& file);

}  // namespace pimlet
