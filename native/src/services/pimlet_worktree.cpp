#include "services/pimlet_worktree.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "services/git_command.h"
#include "support/data_directory.h"

namespace pimlet {
namespace {

namespace fs = std::filesystem;

// FNV-1a: short, and the same for a path on every run and every build.
std::string short_hash(std::string_view text) {
    uint32_t hash = 2166136261u;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", hash);
    return digits;
}

std::string canonical_or_empty(const std::string& path) {
    std::error_code error;
    fs::path resolved = fs::canonical(path, error);
    return error ? std::string() : resolved.string();
}

}  // namespace

std::string worktrees_root() {
    const std::string data = application_data_directory();
    return data.empty() ? std::string() : data + "/worktrees";
}

std::string worktree_path_for(const std::string& repository, const std::string& name) {
    const std::string folder =
        fs::path(repository).filename().string() + "-" + short_hash(repository);
    return worktrees_root() + "/" + folder + "/" + name;
}

std::expected<PimletWorktree, std::string> find_pimlet_worktree(const std::string& path) {
    const std::string root = canonical_or_empty(worktrees_root());
    const std::string resolved = canonical_or_empty(path);
    const std::string refused = path + " is not a worktree that Pimlet made";
    if (root.empty() || resolved.empty() ||
        fs::path(resolved).parent_path().parent_path() != fs::path(root)) {
        return std::unexpected(refused);
    }
    // One call for the top level, the shared git folder and the branch, a line each.
    auto described = git_output(resolved, {"rev-parse", "--show-toplevel", "--path-format=absolute",
                                           "--git-common-dir", "--abbrev-ref", "HEAD"});
    if (!described) return std::unexpected(refused);
    std::istringstream lines(*described);
    std::string top, common, branch;
    std::getline(lines, top);
    std::getline(lines, common);
    std::getline(lines, branch);
    if (canonical_or_empty(top) != resolved) return std::unexpected(refused);
    if (!branch.starts_with(kWorktreeBranchPrefix)) {
        return std::unexpected(refused + ": it is not on a " + std::string(kWorktreeBranchPrefix) +
                               " branch");
    }
    PimletWorktree worktree{resolved, branch, {}, fs::path(common).parent_path().string()};
    auto base =
        git_output(resolved, {"config", "--get", "--",
                              "branch." + worktree.branch + "." + std::string(kWorktreeBaseKey)});
    if (!base || first_line(*base).empty()) {
        return std::unexpected(refused + ": its base is not recorded");
    }
    worktree.base = first_line(*base);
    return worktree;
}

}  // namespace pimlet
