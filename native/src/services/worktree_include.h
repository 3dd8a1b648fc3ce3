#pragma once

#include <string>
#include <vector>

namespace pimlet {

// The relative paths a .worktreeinclude lists, one a line; blank lines and lines starting with
// "#" are skipped, and so is any path that is absolute or climbs out with "..".
[[nodiscard]] std::vector<std::string> parse_worktree_include(const std::string& text);

// Copies those of `paths` that exist under `from` and not yet under `to` (files, or folders with
// what they hold). Returns the paths it could not copy.
std::vector<std::string> copy_included_files(const std::string& from, const std::string& to,
                                             const std::vector<std::string>& paths);

}  // namespace pimlet
