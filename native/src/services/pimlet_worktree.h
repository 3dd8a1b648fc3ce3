#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace pimlet {

// Pimlet's branches are named pimlet/<name>; their worktrees live in one folder of its own.
inline constexpr std::string_view kWorktreeBranchPrefix = "pimlet/";
// The git configuration key, under the branch's section, that names the base it was made from.
inline constexpr std::string_view kWorktreeBaseKey = "pimletbase";

// $XDG_DATA_HOME/com.tollen.pimlet/worktrees; empty when there is no data directory.
[[nodiscard]] std::string worktrees_root();

// <root>/<repository name>-<short hash of its path>/<name>: one folder per repository, so that two
// repositories of the same name never share one.
[[nodiscard]] std::string worktree_path_for(const std::string& repository, const std::string& name);

// A worktree that Pimlet made, as git and its folder describe it.
struct PimletWorktree {
    std::string path;        // its top level
    std::string branch;      // pimlet/<name>
    std::string base;        // the branch or commit it was made from
    std::string repository;  // the main checkout of the repository
};

// The Pimlet worktree at `path`, or why `path` is not one: outside Pimlet's folder, not the top of
// a worktree, on another branch than pimlet/..., or without its recorded base.
[[nodiscard]] std::expected<PimletWorktree, std::string> find_pimlet_worktree(
    const std::string& path);

}  // namespace pimlet
