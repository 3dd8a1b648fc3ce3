#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "services/pimlet_worktree.h"

namespace pimlet {

// One file that differs between a worktree (its commits, index and files on disk) and its base.
struct ChangedFile {
    std::string path;      // as text, bytes that are not UTF-8 replaced by U+FFFD
    std::string git_path;  // the bytes git names it by
    std::string status;    // "added", "modified", "deleted" or "untracked"
    // Empty for a binary file.
    std::optional<uint64_t> added;
    std::optional<uint64_t> removed;
};

// The commit the worktree's branch and its base last shared: what the changes are counted from.
[[nodiscard]] std::expected<std::string, std::string> fork_point(const PimletWorktree& worktree);

// The files changed since `since`, committed or not, untracked ones included, in path order.
[[nodiscard]] std::expected<std::vector<ChangedFile>, std::string> changed_files(
    const PimletWorktree& worktree, const std::string& since);

// Whether the worktree holds changes that are not committed (untracked files included).
[[nodiscard]] std::expected<bool, std::string> has_uncommitted_changes(const std::string& path);

}  // namespace pimlet
