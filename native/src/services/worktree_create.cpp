/*
 * Creates a branch and its worktree from a repository folder, a name and an optional base.
 * create_worktree first finds the top of the checkout, then settles the name, the base and the
 * free path, and only after these checks starts making folders and calling git to add the
 * worktree. The base is then recorded in the repository's configuration and the listed extra files
 * are copied in.
 */
#include "services/worktree_create.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "services/git_command.h"
#include "services/home_path.h"
#include "services/pimlet_worktree.h"
#include "services/worktree_include.h"

namespace pimlet {
namespace {

namespace fs = std::filesystem;

// The cheap checks come first, and git judges the rest with the prefix in place, because the
// prefixed name is what becomes the branch.
std::expected<void, std::string> check_name(const std::string& directory, const std::string& name) {
    const std::string quoted = "\"" + name + "\"";
    if (name.empty()) return std::unexpected(std::string("A worktree needs a name"));
    if (name.size() > kWorktreeNameLimit) {
        return std::unexpected("The name is longer than " + std::to_string(kWorktreeNameLimit) +
                               " characters");
    }
    if (name.starts_with('-')) return std::unexpected(quoted + " starts with \"-\"");
    // Git would allow a slash in a branch, but the name also serves as a folder name.
    if (name.find('/') != std::string::npos) return std::unexpected(quoted + " contains \"/\"");
    auto checked = run_git(
        directory, {"check-ref-format", "--branch", std::string(kWorktreeBranchPrefix) + name});
    if (!checked) return std::unexpected(std::move(checked.error()));
    // A non-zero exit is git's verdict on the name, kept apart from the error above, where there
    // is no verdict to read.
    if (checked->exit_status != 0) {
        return std::unexpected(quoted +
                               " is not a valid branch name (no spaces, \"..\", \"~\", \"^\", "
                               "\":\", \"?\", \"*\", \"[\" or \"\\\")");
    }
    return {};
}

// A file that cannot be opened reads as empty text, which lists no paths.
std::string read_text(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

std::expected<CreatedWorktree, std::string> create_worktree(const std::string& repository,
                                                            const std::string& name,
                                                            const std::string& base) {
    const std::string folder = expand_home_tilde(repository, std::getenv("HOME"));
    std::error_code error;
    // A NUL would end the path early in the system call, so that another folder would be tested
    // than the one named.
    if (folder.find('\0') != std::string::npos || !fs::is_directory(folder, error)) {
        return std::unexpected(repository + " is not a folder");
    }
    // Asked before --show-toplevel, which fails in a bare repository for want of a work tree.
    auto bare = git_output(folder, {"rev-parse", "--is-bare-repository"});
    if (!bare) return std::unexpected(repository + " is not in a git repository");
    if (first_line(*bare) == "true") return std::unexpected(repository + " is a bare repository");
    auto top = git_output(folder, {"rev-parse", "--show-toplevel"});
    if (!top) return std::unexpected(std::move(top.error()));
    const std::string top_level = first_line(*top);

    if (auto named = check_name(top_level, name); !named) {
        return std::unexpected(std::move(named.error()));
    }
    std::string chosen_base = base;
    if (chosen_base.empty()) {
        // Gives the short branch name, such as main for refs/heads/main, and fails on a detached
        // HEAD, where there is no branch to take as the base.
        auto current = git_output(top_level, {"symbolic-ref", "--quiet", "--short", "HEAD"});
        if (!current) {
            return std::unexpected(repository + " is on a detached HEAD: choose a base branch");
        }
        chosen_base = first_line(*current);
    }
    // The config command below takes the base with no separator before it, so a leading dash would
    // make it an option. "^{commit}" follows a tag to its commit and turns down names of trees or
    // blobs.
    if (chosen_base.starts_with('-') ||
        !git_says_yes(top_level, {"rev-parse", "--verify", "--quiet", "--end-of-options",
                                  chosen_base + "^{commit}"})) {
        return std::unexpected("No branch or commit \"" + chosen_base + "\" in " + top_level);
    }

    const std::string branch = std::string(kWorktreeBranchPrefix) + name;
    // The full ref name limits the test to local branches; a tag of the same name does not count.
    if (git_says_yes(top_level, {"show-ref", "--verify", "--quiet", "refs/heads/" + branch}))
        return std::unexpected("The branch " + branch + " already exists");
    if (worktrees_root().empty()) {
        return std::unexpected(std::string("There is no data folder for Pimlet's worktrees"));
    }
    const std::string path = worktree_path_for(top_level, name);
    // symlink_status does not follow links, so even a dangling link at the path counts as taken.
    if (fs::exists(fs::symlink_status(path, error))) {
        return std::unexpected("A worktree named \"" + name + "\" already exists at " + path);
    }
    // Only the parent is made here; git creates the worktree's own folder.
    fs::create_directories(fs::path(path).parent_path(), error);
    if (error) return std::unexpected("Cannot make " + path + ": " + error.message());

    auto added = git_output(top_level,
                            {"worktree", "add", "--quiet", "-b", branch, "--", path, chosen_base});
    if (!added) return std::unexpected(std::move(added.error()));
    // Git keeps no record of the base a worktree was started from, so it is stored next to the
    // branch's other settings.
    auto recorded = git_output(
        top_level,
        {"config", "branch." + branch + "." + std::string(kWorktreeBaseKey), chosen_base});
    if (!recorded) return std::unexpected(std::move(recorded.error()));

    // The list is read from the repository's checkout, not the new worktree, so an uncommitted one
    // works too. Files that fail to copy do not fail the creation.
    const fs::path include = fs::path(top_level) / ".worktreeinclude";
    if (fs::is_regular_file(include, error)) {
        (void)copy_included_files(top_level, path, parse_worktree_include(read_text(include)));
    }
    // The path is answered with its symbolic links resolved, or as built when that fails.
    const fs::path resolved = fs::canonical(path, error);
    return CreatedWorktree{error ? path : resolved.string(), branch, chosen_base, top_level};
}

}  // namespace pimlet
