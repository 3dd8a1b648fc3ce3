/*
 * Runs status, diff, commit, merge and remove against real git repositories. Each test starts with
 * a fresh worktree on the branch pimlet/agent, made from a user's checkout on main, and the tests
 * compare the two sides: the worktree through git() and path, the checkout through repo. A refusal
 * has to name its reason and also leave files, branches and commits as they were, so most failure
 * tests look at the state of both sides after the error.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "services/worktree_commit.h"
#include "services/worktree_diff.h"
#include "services/worktree_merge.h"
#include "services/worktree_remove.h"
#include "services/worktree_status.h"
#include "services/worktree_test_support.h"

namespace pimlet {
namespace {

namespace fs = std::filesystem;
using testing::GitRepository;
using testing::read_file;
using testing::write_executable;
using testing::write_file;

class WorktreeActions : public testing::WorktreeTest {
  protected:
    void SetUp() override {
        WorktreeTest::SetUp();
        worktree = make_worktree("agent");
        path = worktree.path;
    }

    // Runs in the worktree, while repo.git runs in the user's checkout; mixing them up would check
    // the wrong side.
    std::string git(std::vector<std::string> arguments) const {
        return GitRepository::git_in(path, std::move(arguments));
    }

    // Changes README in the worktree and commits it there.
    void commit_in_worktree(const std::string& readme) {
        write_file(path / "README", readme);
        auto committed = commit_worktree(path.string(), "edit");
        // A failed ASSERT leaves just this helper, so the calling test goes on and may report
        // further failures that follow from this one.
        ASSERT_TRUE(committed.has_value()) << committed.error();
    }

    CreatedWorktree worktree;
    fs::path path;
};

TEST_F(WorktreeActions, EveryCommandRefusesAFolderThatIsNotAPimletWorktreeAndChangesNothing) {
    // The folder that holds this project's worktrees. Being inside it is not enough to be
    // accepted, as the cases with "theirs" and a missing folder show.
    const fs::path root = fs::path(path).parent_path();
    // The user's own worktree, and one of theirs placed in Pimlet's folder on their own branch.
    repo.git({"worktree", "add", "-q", "-b", "mine", (home.path() / "mine").string()});
    repo.git({"worktree", "add", "-q", "-b", "theirs", (root / "theirs").string()});
    fs::create_directories(path / "sub");
    // Covers near misses: the checkout itself, worktrees on branches that Pimlet did not make, a
    // subfolder of a real worktree, and the folder around it.
    const std::string outside[] = {
        repo.directory().string(),
        (home.path() / "mine").string(),
        (root / "theirs").string(),
        (path / "sub").string(),
        (root / "missing").string(),
        root.string(),
        (path / ".." / "agent" / ".." / ".." / ".." / ".." / "project").string(),
    };
    using Action = std::function<std::string(const std::string&)>;
    // The results carry different value types, so they are reduced to the error text. Success
    // gives an empty string, which lacks the expected words and therefore fails the check.
    auto error_of = [](const auto& result) { return result ? std::string() : result.error(); };
    // Removal is called with force, so uncommitted work cannot be what holds it back; the folder
    // must be refused for not being Pimlet's.
    const Action actions[] = {
        [&](const std::string& p) { return error_of(worktree_status(p)); },
        [&](const std::string& p) { return error_of(worktree_diff(p, "")); },
        [&](const std::string& p) { return error_of(commit_worktree(p, "x")); },
        [&](const std::string& p) { return error_of(merge_worktree(p)); },
        [&](const std::string& p) { return error_of(remove_worktree(p, true)); },
    };
    // Gives the checkout a visible change. If an action committed, merged or reset there, the
    // status or the commit count below would differ.
    write_file(repo.directory() / "README", "user edit\n");
    for (const std::string& folder : outside) {
        for (const Action& action : actions) {
            EXPECT_NE(action(folder).find("is not a worktree that Pimlet made"), std::string::npos)
                << folder << ": " << action(folder);
        }
    }
    EXPECT_NE(repo.git({"worktree", "list", "--porcelain"}).find("theirs"), std::string::npos);
    EXPECT_TRUE(fs::exists(home.path() / "mine"));
    EXPECT_TRUE(branch_exists("mine") && branch_exists("theirs"));
    EXPECT_EQ(repo.git({"status", "--porcelain"}), " M README\n");
    EXPECT_EQ(repo.git({"rev-list", "--count", "HEAD"}), "2\n");
}

TEST_F(WorktreeActions, CommitStagesEverythingOrSaysWhyItCannot) {
    struct Refused {
        std::string message;
        std::string error;
    };
    // Both run while the worktree is still clean. The blank message fails for itself, and the
    // second, a good message, fails because there is nothing to commit.
    for (const Refused& c :
         {Refused{"  \n", "A commit needs a message"}, Refused{"agent", "Nothing to commit"}}) {
        auto committed = commit_worktree(path.string(), c.message);
        ASSERT_FALSE(committed.has_value());
        EXPECT_NE(committed.error().find(c.error), std::string::npos) << committed.error();
    }

    // One tracked file is changed and one is new, so a commit that takes tracked files alone would
    // leave "new file.txt" in the status below.
    write_file(path / "README", "changed\n");
    write_file(path / "new file.txt", "new\n");
    auto committed = commit_worktree(path.string(), "agent");
    ASSERT_TRUE(committed.has_value()) << committed.error();
    // The result is the full commit hash without the line feed that git prints, which is why one
    // is added here.
    EXPECT_EQ(*committed + "\n", git({"rev-parse", "HEAD"}));
    EXPECT_EQ(git({"status", "--porcelain"}), "");
    EXPECT_EQ(git({"log", "-1", "--format=%s"}), "agent\n");
    EXPECT_EQ(git({"show", "--name-only", "--format=", "HEAD"}), "README\nnew file.txt\n");
}

TEST_F(WorktreeActions, AFailingHookStopsTheCommitWithItsMessageAndKeepsTheChanges) {
    // Hooks are shared between a repository and its linked worktrees, so this one in the main .git
    // folder also runs for a commit in the worktree.
    fs::create_directories(repo.directory() / ".git" / "hooks");
    write_executable(repo.directory() / ".git" / "hooks" / "pre-commit",
                     "#!/bin/sh\necho 'lint found 3 problems' >&2\nexit 1\n");
    write_file(path / "README", "changed\n");
    const std::string before = git({"rev-parse", "HEAD"});

    auto committed = commit_worktree(path.string(), "agent");
    ASSERT_FALSE(committed.has_value());
    EXPECT_NE(committed.error().find("lint found 3 problems"), std::string::npos)
        << committed.error();
    // HEAD has not moved and the edit is still on disk, so the user can fix the cause and commit
    // again.
    EXPECT_EQ(git({"rev-parse", "HEAD"}), before);
    EXPECT_EQ(read_file(path / "README"), "changed\n");
}

TEST_F(WorktreeActions, MergeLandsTheBranchInTheBaseCheckout) {
    commit_in_worktree("from the agent\n");
    auto merged = merge_worktree(path.string());
    ASSERT_TRUE(merged.has_value()) << merged.error();
    EXPECT_EQ(merged->base, "main");
    EXPECT_EQ(merged->commits, 1u);
    // Reads the checkout's file, since moving the branch alone would leave the old text on disk
    // and show up as a change in the status.
    EXPECT_EQ(read_file(repo.directory() / "README"), "from the agent\n");
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "");

    // With nothing left to merge the call still succeeds and reports 0 commits, so repeating it
    // does no harm.
    auto again = merge_worktree(path.string());
    ASSERT_TRUE(again.has_value()) << again.error();
    EXPECT_EQ(again->commits, 0u);
}

TEST_F(WorktreeActions, MergeIsRefusedWithItsReasonAndLeavesBothTreesAsTheyWere) {
    commit_in_worktree("from the agent\n");
    // prepare creates one obstacle and undo removes it, because the cases share the same two
    // trees.
    struct Case {
        std::string name;
        std::function<void()> prepare;
        std::string error;
        std::function<void()> undo;
    };
    // The conflict has to come last: its commit on main stays, and undo does nothing. Both sides
    // then changed README from the same starting text, which git cannot join.
    const Case cases[] = {
        {"checkout has uncommitted changes",
         [&] { write_file(repo.directory() / "README", "user edit\n"); },
         "has uncommitted changes: nothing was merged",
         [&] {
             repo.git({"checkout", "-q", "--", "README"});
         }},
        {"checkout on another branch",
         [&] {
             repo.git({"checkout", "-q", "-b", "other"});
         },
         "is on other, not main: nothing was merged",
         [&] {
             repo.git({"checkout", "-q", "main"});
         }},
        {"worktree has uncommitted changes", [&] { write_file(path / "extra.txt", "x\n"); },
         "Commit the changes in", [&] { fs::remove(path / "extra.txt"); }},
        {"conflict",
         [&] {
             write_file(repo.directory() / "README", "from the user\n");
             repo.git({"commit", "-q", "-am", "user"});
         },
         "conflicts in README: nothing was merged", [] {}},
    };
    for (const Case& c : cases) {
        c.prepare();
        // Taken after prepare, so the comparison includes the user's own edit or branch switch. A
        // merge that tidied the checkout before refusing would be noticed.
        const std::string base_head = head_of(repo.directory());
        const std::string base_readme = read_file(repo.directory() / "README");
        const std::string base_status = repo.git({"status", "--porcelain"});
        const std::string own_head = head_of(path);

        auto merged = merge_worktree(path.string());
        ASSERT_FALSE(merged.has_value()) << c.name;
        EXPECT_NE(merged.error().find(c.error), std::string::npos)
            << c.name << ": " << merged.error();
        EXPECT_EQ(head_of(repo.directory()), base_head) << c.name;
        EXPECT_EQ(read_file(repo.directory() / "README"), base_readme) << c.name;
        EXPECT_EQ(repo.git({"status", "--porcelain"}), base_status) << c.name;
        // Git keeps MERGE_HEAD while a merge is unfinished, so its absence shows that the conflict
        // was not left for the user to clear up.
        EXPECT_FALSE(fs::exists(repo.directory() / ".git" / "MERGE_HEAD")) << c.name;
        EXPECT_EQ(head_of(path), own_head) << c.name;
        EXPECT_EQ(read_file(path / "README"), "from the agent\n") << c.name;
        c.undo();
    }
}

TEST_F(WorktreeActions, RemoveWithoutForceSaysWhatWouldBeLostAndRemovesNothing) {
    struct Case {
        std::function<void()> prepare;
        std::string error;
    };
    // The cases build on one another. The first leaves draft.txt behind, which gives 1 file and 0
    // commits. The second deletes it, commits README, then edits README again and adds b.txt,
    // which gives 2 files and 1 commit. The texts also check singular and plural.
    const Case cases[] = {
        {[&] { write_file(path / "draft.txt", "x\n"); },
         "would lose 1 uncommitted file and 0 commits not in main"},
        {[&] {
             fs::remove(path / "draft.txt");
             commit_in_worktree("committed\n");
             write_file(path / "README", "again\n");
             write_file(path / "b.txt", "b\n");
         },
         "would lose 2 uncommitted files and 1 commit not in main"},
    };
    for (const Case& c : cases) {
        c.prepare();
        auto removed = remove_worktree(path.string(), false);
        ASSERT_FALSE(removed.has_value());
        EXPECT_NE(removed.error().find(c.error), std::string::npos) << removed.error();
        EXPECT_TRUE(fs::exists(path / "README"));
        EXPECT_TRUE(branch_exists("pimlet/agent"));
    }
    // The worktree still has the losses refused just above, so force is the one thing that
    // differs.
    auto forced = remove_worktree(path.string(), true);
    ASSERT_TRUE(forced.has_value()) << forced.error();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(branch_exists("pimlet/agent"));
    // The stored base lives in the repository's config and must go with the branch, or a later
    // worktree of that name could meet an old value.
    EXPECT_EQ(read_file(repo.directory() / ".git" / "config").find("pimletbase"),
              std::string::npos);
    // The commit made in the worktree was not merged, so the checkout keeps its first text.
    EXPECT_EQ(read_file(repo.directory() / "README"), "one\ntwo\nthree\n");
}

TEST_F(WorktreeActions, RemoveTakesACleanWorktreeWithoutForce) {
    auto removed = remove_worktree(path.string(), false);
    // With no changed files and no commits of its own there is nothing to lose, so the same call
    // that was refused above succeeds.
    ASSERT_TRUE(removed.has_value()) << removed.error();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(branch_exists("pimlet/agent"));
    EXPECT_TRUE(branch_exists("main"));
}

}  // namespace
}  // namespace pimlet
