/*
 * Runs worktree_status and worktree_diff on real git repositories in a temporary home and checks
 * the files, counts and diff text they return. The fixture commits gone.txt on main and then forks
 * the worktree "review", so README and gone.txt are both present at the fork. Changes written
 * under path belong to the worktree, while changes made through repo belong to the base. Statuses
 * are compared as maps keyed by path, so the order in which files are listed does not matter.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "services/worktree_diff.h"
#include "services/worktree_status.h"
#include "services/worktree_test_support.h"

namespace pimlet {
namespace {

namespace fs = std::filesystem;
using testing::GitRepository;
using testing::write_file;

// An empty count means the lines cannot be counted, as for a binary file, and is not the same as
// 0. The defaulted comparison lets EXPECT_EQ compare whole maps of these.
struct Listed {
    std::string status;
    std::optional<uint64_t> added;
    std::optional<uint64_t> removed;
    bool operator==(const Listed&) const = default;
};

// A path listed twice would collapse into its last entry here.
std::map<std::string, Listed> by_path(const WorktreeStatus& status) {
    std::map<std::string, Listed> files;
    for (const ChangedFile& file : status.files) {
        files[file.path] = {file.status, file.added, file.removed};
    }
    return files;
}

class WorktreeReview : public testing::WorktreeTest {
  protected:
    void SetUp() override {
        WorktreeTest::SetUp();
        // This commit has to come before make_worktree. The worktree checks out the base as it is
        // at that moment, so a later commit would leave it without gone.txt to delete.
        write_file(repo.directory() / "gone.txt", "a\nb\n");
        repo.git({"add", "gone.txt"});
        repo.git({"commit", "-q", "-m", "gone"});
        worktree = make_worktree("review");
        path = worktree.path;
    }

    CreatedWorktree worktree;
    fs::path path;
};

TEST_F(WorktreeReview, ListsCommittedStagedUnstagedDeletedNewAndBinaryChangesWithCounts) {
    write_file(path / "committed.txt", "1\n2\n3\n");
    GitRepository::git_in(path, {"add", "committed.txt"});
    GitRepository::git_in(path, {"commit", "-q", "-m", "add"});
    // The fixture's README is one, two, three. Replacing "two" counts as one line added and one
    // removed, and "four" is one more added, which gives 2 and 1.
    write_file(path / "README", "one\nTWO\nthree\nfour\n");
    write_file(path / "staged.txt", "s\n");
    GitRepository::git_in(path, {"add", "staged.txt"});
    fs::remove(path / "gone.txt");
    // The last line has no newline and must still be counted, so this file has 2 lines.
    write_file(path / "new.txt", "x\ny");
    // The explicit length of 7 keeps the zero bytes. Without it the string would end after "PNG"
    // and the file would hold nothing that marks it as binary.
    write_file(path / "image.bin", std::string("\x89PNG\0\0\x01", 7));
    // Changes on the base after the fork are not the worktree's.
    write_file(repo.directory() / "base-only.txt", "b\n");
    repo.git({"add", "base-only.txt"});
    repo.git({"commit", "-q", "-m", "base moves on"});

    auto status = worktree_status(path.string());
    ASSERT_TRUE(status.has_value()) << status.error();
    EXPECT_EQ(status->branch, "pimlet/review");
    EXPECT_EQ(status->base, "main");
    // The worktree has one commit of its own, and main has gained one since the fork. Uncommitted
    // changes add nothing to either number.
    EXPECT_EQ(status->ahead, 1u);
    EXPECT_EQ(status->behind, 1u);
    // A new file reads "added" whether it is committed or only staged, and "untracked" while git
    // has not been told of it. base-only.txt must not appear at all.
    const std::map<std::string, Listed> expected = {
        {"README", {"modified", 2, 1}},   {"committed.txt", {"added", 3, 0}},
        {"gone.txt", {"deleted", 0, 2}},  {"image.bin", {"untracked", std::nullopt, std::nullopt}},
        {"new.txt", {"untracked", 2, 0}}, {"staged.txt", {"added", 1, 0}},
    };
    EXPECT_EQ(by_path(*status), expected);
}

TEST_F(WorktreeReview, NamesFilesWithNewlinesQuotesAndBytesThatAreNotUtf8AndDiffsThem) {
    // In UTF-8 the byte 0xE9 starts a three-byte character, and the "." after it cannot continue
    // one, so the third name is not valid UTF-8.
    const std::string odd_names[] = {"line\nbreak.txt", "say \"hi\".txt", "caf\xe9.txt"};
    for (const std::string& name : odd_names) write_file(path / name, "content\n");
    GitRepository::git_in(path, {"add", "--all"});
    GitRepository::git_in(path, {"commit", "-q", "-m", "odd names"});

    auto status = worktree_status(path.string());
    ASSERT_TRUE(status.has_value()) << status.error();
    std::map<std::string, Listed> expected;
    // The stray byte is shown as EF BF BD, the UTF-8 form of the replacement character U+FFFD. The
    // newline and the quotes come back as they are, not in git's escaped form.
    for (const char* shown : {"line\nbreak.txt", "say \"hi\".txt", "caf\xef\xbf\xbd.txt"}) {
        expected[shown] = {"added", 1, 0};
    }
    EXPECT_EQ(by_path(*status), expected);
    for (const auto& [shown, listed] : expected) {
        // The shown name is handed back as the page would know it, so the diff must find
        // caf\xe9.txt on disk from a name that differs from it.
        auto diff = worktree_diff(path.string(), shown);
        ASSERT_TRUE(diff.has_value()) << diff.error();
        EXPECT_NE(diff->text.find("\n+content\n"), std::string::npos) << shown;
    }
}

TEST_F(WorktreeReview, DiffsOneFileOrAllOfThemAsAUnifiedDiffAndNamesBinaryFilesOnly) {
    write_file(path / "README", "one\nTWO\nthree\n");
    write_file(path / "new.txt", "fresh\n");
    write_file(path / "image.bin", std::string("\0\1\2", 3));
    GitRepository::git_in(path, {"add", "image.bin"});
    GitRepository::git_in(path, {"commit", "-q", "-m", "image"});
    // The user's own diff settings do not change what the view parses.
    GitRepository::git_in(path, {"config", "diff.noprefix", "true"});
    // If these two settings took effect, the a/ and b/ prefixes would vanish and colour codes
    // would split the text, so the exact matches below would fail.
    GitRepository::git_in(path, {"config", "color.diff", "always"});

    auto one = worktree_diff(path.string(), "README");
    ASSERT_TRUE(one.has_value()) << one.error();
    EXPECT_FALSE(one->truncated);
    EXPECT_NE(one->text.find("--- a/README\n+++ b/README\n@@ -1,3 +1,3 @@\n one\n-two\n+TWO\n"),
              std::string::npos)
        << one->text;
    EXPECT_EQ(one->text.find("new.txt"), std::string::npos);

    auto untracked = worktree_diff(path.string(), "new.txt");
    ASSERT_TRUE(untracked.has_value()) << untracked.error();
    // The untracked file is compared with an empty one, hence -0,0. Git leaves out a line count of
    // one, so the new side reads +1 and not +1,1.
    EXPECT_NE(untracked->text.find("+++ b/new.txt\n@@ -0,0 +1 @@\n+fresh\n"), std::string::npos)
        << untracked->text;

    // An empty path asks for every change at once: the committed image, the edited README and the
    // untracked new.txt.
    auto all = worktree_diff(path.string(), "");
    ASSERT_TRUE(all.has_value()) << all.error();
    EXPECT_NE(all->text.find("Binary files /dev/null and b/image.bin differ"), std::string::npos)
        << all->text;
    EXPECT_NE(all->text.find("+TWO"), std::string::npos);
    EXPECT_NE(all->text.find("+fresh"), std::string::npos);

    // gone.txt exists in the worktree but this test leaves it alone. A file without changes is
    // answered with an error, not with an empty diff.
    auto unchanged = worktree_diff(path.string(), "gone.txt");
    ASSERT_FALSE(unchanged.has_value());
    EXPECT_NE(unchanged.error().find("\"gone.txt\" has not changed"), std::string::npos);
}

TEST_F(WorktreeReview, CutsALongDiffAtALineEndAndSaysSo) {
    std::string big;
    // The content alone is over the limit before the diff adds its headers and a "+" to each line,
    // so a cut is certain.
    for (int line = 0; big.size() <= kWorktreeDiffLimit + 1000; ++line) {
        big += "line " + std::to_string(line) + "\n";
    }
    write_file(path / "big.txt", big);
    auto diff = worktree_diff(path.string(), "big.txt");
    ASSERT_TRUE(diff.has_value()) << diff.error();
    EXPECT_TRUE(diff->truncated);
    EXPECT_LE(diff->text.size(), kWorktreeDiffLimit);
    // Going back to a line end loses at most part of one short line, so the result stays within
    // 100 bytes of the limit.
    EXPECT_GT(diff->text.size(), kWorktreeDiffLimit - 100);
    EXPECT_EQ(diff->text.back(), '\n');
}

TEST_F(WorktreeReview, AnswersWhyWhenTheBaseIsGone) {
    repo.git({"branch", "temporary"});
    auto other = create_worktree(repo.directory().string(), "orphaned", "temporary");
    ASSERT_TRUE(other.has_value()) << other.error();
    // The branch can be deleted because the worktree has pimlet/orphaned checked out, not
    // temporary itself. -D does so without asking whether it was merged.
    repo.git({"branch", "-D", "temporary"});
    auto status = worktree_status(other->path);
    ASSERT_FALSE(status.has_value());
    EXPECT_NE(status.error().find("The base temporary of pimlet/orphaned is gone"),
              std::string::npos)
        << status.error();
}

}  // namespace
}  // namespace pimlet
