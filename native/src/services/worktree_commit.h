#pragma once

#include <expected>
#include <string>

namespace pimlet {

// Stages everything in a Pimlet worktree (new and removed files too) and commits it with
// `message`, hooks and all. Answers the new commit's hash.
[[nodiscard]] std::expected<std::string, std::string> commit_worktree(const std::string& path,
                                                                      const std::string& message);

}  // namespace pimlet
