#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pimlet {

// The current branch of the repository holding `path` ("~" expands to HOME); empty outside a
// repository, on a detached head, or when git cannot run.
[[nodiscard]] std::optional<std::string> get_git_branch(std::string_view path);

}  // namespace pimlet
