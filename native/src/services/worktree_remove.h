#pragma once

#include <expected>
#include <string>

namespace pimlet {

// Removes a Pimlet worktree and its branch. Without `force` it is refused while the worktree holds
// uncommitted changes or commits that its base does not have, and the message says what they are.
[[nodiscard]] std::expected<void, std::string> remove_worktree(const std::string& path, bool force);

}  // namespace pimlet
