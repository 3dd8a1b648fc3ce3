/*
 * Checks the lookup of a directory's checked-out branch and the tilde expansion it uses. The
 * expansion is tested on strings; the lookup runs the real git on repositories made under a
 * temporary HOME, and it answers with no value, not an error, when there is no branch to name.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "services/git_branch.h"
#include "services/git_repository.h"
#include "services/home_path.h"
#include "services/process_test_support.h"
#include "support/subprocess.h"

namespace pimlet {
namespace {

using testing::GitRepository;
using testing::ScopedEnv;
using testing::TempDir;

struct TildeCase {
    const char* path;
    // Null stands for an unset HOME, which leaves the path as it is.
    const char* home;
    std::string expected;
};

TEST(ExpandHomeTilde, ReplacesOnlyALeadingTilde) {
    // The tilde is replaced as plain text, so "~bob/x" becomes "/home/adabob/x" and no account
    // named bob is looked up.
    const TildeCase cases[] = {
        {"~", "/home/ada", "/home/ada"},           {"~/project", "/home/ada", "/home/ada/project"},
        {"~/", "/home/ada", "/home/ada/"},         {"/srv/~/x", "/home/ada", "/srv/~/x"},
        {"~bob/x", "/home/ada", "/home/adabob/x"}, {"relative", "/home/ada", "relative"},
        {"~/project", nullptr, "~/project"},       {"", "/home/ada", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(expand_home_tilde(c.path, c.home), c.expected) << c.path;
    }
}

class GetGitBranch : public ::testing::Test {
  protected:
    // Comes first because HOME is set from its path.
    TempDir home;
    // git reads no configuration of the user running the tests.
    ScopedEnv home_variable{"HOME", home.path().string()};
    // Turns off the machine-wide configuration, which a changed HOME does not affect.
    ScopedEnv no_system_config{"GIT_CONFIG_NOSYSTEM", "1"};
};

TEST_F(GetGitBranch, NamesTheCheckedOutBranchWithoutTheLineFeed) {
    GitRepository repository(home.path() / "repo");
    EXPECT_EQ(get_git_branch(repository.directory().string()), "main");
}

TEST_F(GetGitBranch, NamesABranchWithSlashesFromASubdirectory) {
    GitRepository repository(home.path() / "repo");
    repository.git({"checkout", "-q", "-b", "feature/history-search"});
    std::filesystem::create_directories(repository.directory() / "src" / "deep");
    EXPECT_EQ(get_git_branch((repository.directory() / "src" / "deep").string()),
              "feature/history-search");
}

TEST_F(GetGitBranch, AnswersNothingOnADetachedHead) {
    GitRepository repository(home.path() / "repo");
    // HEAD now points at a commit and not at a branch, so there is no name to give.
    repository.git({"checkout", "-q", "--detach"});
    EXPECT_EQ(get_git_branch(repository.directory().string()), std::nullopt);
}

TEST_F(GetGitBranch, ExpandsTheTildeToHome) {
    GitRepository repository(home.path() / "project");
    // A name other than the default main shows that this repository was the one found.
    repository.git({"checkout", "-q", "-b", "tilde"});
    EXPECT_EQ(get_git_branch("~/project"), "tilde");
}

TEST_F(GetGitBranch, AnswersNothingOutsideARepositoryOrForAMissingDirectory) {
    std::filesystem::create_directories(home.path() / "plain");
    // Keeps git from finding a repository above the temporary directory.
    ScopedEnv ceiling("GIT_CEILING_DIRECTORIES", home.path().string());
    EXPECT_EQ(get_git_branch((home.path() / "plain").string()), std::nullopt);
    EXPECT_EQ(get_git_branch((home.path() / "missing").string()), std::nullopt);
    // The length 7 keeps the NUL inside the path, which must give no answer and not be cut to
    // /tmp.
    EXPECT_EQ(get_git_branch(std::string("/tmp\0/x", 7)), std::nullopt);
}

TEST_F(GetGitBranch, AnswersNothingWhenGitCannotBeStarted) {
    // Made before PATH changes, because its constructor runs git itself.
    GitRepository repository(home.path() / "repo");
    TempDir empty_bin;
    ScopedEnv path("PATH", empty_bin.path().string());
    EXPECT_EQ(get_git_branch(repository.directory().string()), std::nullopt);
}

}  // namespace
}  // namespace pimlet
