/*
 * Checks how a worktree is created from a repository, a name and an optional base. Successful
 * calls are followed into the new folder to see its branch, its start commit and the ignored files
 * copied along. Refused calls are checked for their reason and for what they leave behind, since a
 * stray branch or folder would block the next attempt with that name.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "services/pimlet_worktree.h"
#include "services/worktree_create.h"
#include "services/worktree_test_support.h"

namespace pimlet {
namespace {

namespace fs = std::filesystem;
using testing::GitRepository;
using testing::read_file;
using testing::write_file;

class CreateWorktree : public testing::WorktreeTest {};

TEST_F(CreateWorktree, MakesTheBranchFromTheCurrentBranchInPimletsFolderAndCopiesIncludedFiles) {
    write_file(repo.directory() / ".gitignore", ".env\nbuild/\n");
    // Git ignores .env, so a checkout alone would not bring it over; it arrives because it is
    // listed here. The comment, the blank line, the missing file and the path that leads upwards
    // must not make the creation fail. The folder "build" is ignored but not listed, so it stays
    // behind.
    write_file(repo.directory() / ".worktreeinclude", "# secrets\n.env\n\nmissing.txt\n../up\n");
    repo.git({"add", ".gitignore", ".worktreeinclude"});
    repo.git({"commit", "-q", "-m", "ignore"});
    write_file(repo.directory() / ".env", "TOKEN=1\n");
    fs::create_directories(repo.directory() / "build");
    write_file(repo.directory() / "build" / "out", "not listed");

    // The "~" has to be expanded by create_worktree, as no shell is involved. An empty base means
    // the branch that the repository is on, here main.
    auto created = create_worktree("~/project", "otter", "");
    ASSERT_TRUE(created.has_value()) << created.error();
    EXPECT_EQ(created->branch, "pimlet/otter");
    EXPECT_EQ(created->base, "main");
    EXPECT_EQ(created->repository, fs::canonical(repo.directory()).string());
    const fs::path path = created->path;
    EXPECT_EQ(path.filename(), "otter");
    // The parent folder's name starts with the project's name and a dash, with more text after it.
    EXPECT_TRUE(path.parent_path().filename().string().starts_with("project-"));
    EXPECT_EQ(path.parent_path().parent_path(),
              fs::canonical(home.path() / "data" / "com.tollen.pimlet" / "worktrees"));
    EXPECT_EQ(read_file(path / "README"), "one\ntwo\nthree\n");
    EXPECT_EQ(read_file(path / ".env"), "TOKEN=1\n");
    EXPECT_FALSE(fs::exists(path / "build"));
    EXPECT_EQ(GitRepository::git_in(path, {"symbolic-ref", "--short", "HEAD"}), "pimlet/otter\n");
    // Both heads are the same commit: creation starts a branch and adds no commit of its own.
    EXPECT_EQ(head_of(path), head_of(repo.directory()));
    // The user's own checkout stays as it was.
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "");
    EXPECT_EQ(repo.git({"symbolic-ref", "--short", "HEAD"}), "main\n");
}

TEST_F(CreateWorktree, StartsFromAGivenBaseEvenOnADetachedHead) {
    // The branch is made before README changes, so the three old lines in the new worktree prove
    // that it started from release and not from HEAD. A detached HEAD has no branch to fall back
    // on, which is why the base is given.
    repo.git({"branch", "release"});
    write_file(repo.directory() / "README", "changed\n");
    repo.git({"commit", "-q", "-am", "later"});
    repo.git({"checkout", "-q", "--detach"});

    auto created = create_worktree(repo.directory().string(), "from-release", "release");
    ASSERT_TRUE(created.has_value()) << created.error();
    EXPECT_EQ(created->base, "release");
    EXPECT_EQ(read_file(fs::path(created->path) / "README"), "one\ntwo\nthree\n");
    // Looks the worktree up again from its path alone, so the base must have been stored at
    // creation and not merely returned.
    auto found = find_pimlet_worktree(created->path);
    ASSERT_TRUE(found.has_value()) << found.error();
    EXPECT_EQ(found->base, "release");
    EXPECT_EQ(found->repository, fs::canonical(repo.directory()).string());
}

TEST_F(CreateWorktree, RefusesEveryBadRepositoryNameOrBaseAndMakesNothing) {
    fs::create_directories(home.path() / "plain");
    GitRepository::git_in(home.path(), {"init", "-q", "--bare", "bare.git"});
    GitRepository detached(home.path() / "detached");
    detached.git({"checkout", "-q", "--detach"});
    // Takes the branch pimlet/taken, so that the case with this name meets an existing branch.
    make_worktree("taken");
    const std::string project = repo.directory().string();

    struct Case {
        std::string repository;
        std::string name;
        std::string base;
        std::string error;
    };
    // The first four cases fail on the repository, the next eight on the name and the last two on
    // the base. "--orphan" must be looked up as a base like any other text, so it gets the same
    // error as an unknown branch and does not act as an option to git.
    const Case cases[] = {
        {home.str() + "/missing", "a", "", "is not a folder"},
        {home.str() + "/plain", "a", "", "is not in a git repository"},
        {home.str() + "/bare.git", "a", "", "is a bare repository"},
        {detached.directory().string(), "a", "", "is on a detached HEAD"},
        {project, "", "", "A worktree needs a name"},
        {project, "a..b", "", "is not a valid branch name"},
        {project, "two words", "", "is not a valid branch name"},
        {project, "ends.lock", "", "is not a valid branch name"},
        {project, "-rf", "", "starts with \"-\""},
        {project, "nested/name", "", "contains \"/\""},
        {project, std::string(300, 'x'), "", "longer than 100 characters"},
        {project, "taken", "", "The branch pimlet/taken already exists"},
        {project, "b", "no-such-branch", "No branch or commit \"no-such-branch\""},
        {project, "c", "--orphan", "No branch or commit \"--orphan\""},
    };
    for (const Case& c : cases) {
        auto created = create_worktree(c.repository, c.name, c.base);
        ASSERT_FALSE(created.has_value()) << c.name;
        EXPECT_NE(created.error().find(c.error), std::string::npos) << created.error();
    }
    // The refused calls must not leave a branch; the one listed comes from the setup above.
    EXPECT_EQ(repo.git({"branch", "--list", "pimlet/*", "--format=%(refname:short)"}),
              "pimlet/taken\n");
    size_t folders = 0;
    // A further worktree is made to learn the shared folder from its path. That folder then holds
    // "taken" and "last", which makes 2; a folder left by a refused call for this project would
    // raise the count.
    for (const auto& entry :
         fs::directory_iterator(fs::path(make_worktree("last").path).parent_path())) {
        folders += entry.is_directory() ? 1 : 0;
    }
    EXPECT_EQ(folders, 2u);
}

TEST_F(CreateWorktree, RefusesAFolderThatIsAlreadyThereWithoutABranch) {
    const CreatedWorktree first = make_worktree("again");
    // Worktree and branch are removed through git and the folder is put back by hand. The name is
    // free again as a branch, so the folder with the user's file is the only obstacle.
    repo.git({"worktree", "remove", "--force", first.path});
    repo.git({"branch", "-D", "pimlet/again"});
    fs::create_directories(first.path);
    write_file(fs::path(first.path) / "keep", "user data");

    auto created = create_worktree(repo.directory().string(), "again", "");
    ASSERT_FALSE(created.has_value());
    EXPECT_NE(created.error().find("already exists at"), std::string::npos) << created.error();
    EXPECT_EQ(read_file(fs::path(first.path) / "keep"), "user data");
    // The folder must be noticed before the branch is made, or the branch must be taken back;
    // either way none may remain.
    EXPECT_FALSE(branch_exists("pimlet/again"));
}

}  // namespace
}  // namespace pimlet
