#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "services/worktree_changes.h"

namespace pimlet {

struct WorktreeStatus {
    std::string branch;
    std::string base;
    uint64_t ahead = 0;   // commits of the branch that the base does not have
    uint64_t behind = 0;  // commits of the base that the branch does not have
    std::vector<ChangedFile> files;
};

// What a Pimlet worktree changed against its base, committed or not.
[[nodiscard]] std::expected<WorktreeStatus, std::string> worktree_status(const std::string& path);

}  // namespace pimlet
