/*
 * Runs get_git_branch against real repositories built with the git command line in a temporary
 * home, and checks the tilde expansion it relies on. GitRepository creates and changes a
 * repository, while the GetGitBranch fixture isolates git from the user's and the system's
 * configuration. A detached head, a directory outside a repository, an unusable path and a git
 * that cannot start all give the same answer: nothing.
 */
#include "main/services/git_branch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "main/services/home_path.h"
#include "main/support/subprocess.h"
#include "services/process_test_support.h"

namespace pimlet {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

// A null home stands for an unknown home directory, and the path is then returned unchanged.
struct TildeCase {
    const char* path;
    const char* home;
    std::string expected;
};

// Just the first character is replaced and user names are not looked up, so "~bob/x" becomes
// "/home/adabob/x".
TEST(ExpandHomeTilde, ReplacesOnlyALeadingTilde) {
    const TildeCase cases[] = {
        {"~", "/home/ada", "/home/ada"},
        {"~/project", "/home/ada", "/home/ada/project"},
        {"~/", "/home/ada", "/home/ada/"},
        {"/srv/~/x", "/home/ada", "/srv/~/x"},
        {"~bob/x", "/home/ada", "/home/adabob/x"},
        {"relative", "/home/ada", "relative"},
        {"~/project", nullptr, "~/project"},
        {"", "/home/ada", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(expand_home_tilde(c.path, c.home), c.expected) << c.path;
    }
}

// A real repository made with the git command line, in a directory of its own.
class GitRepository {
public:
    // The branch is named outright so that git's default does not matter, and the identity comes
    // with the command because the tests hide the user's configuration. The empty commit gives
    // HEAD something to point to, which a detached checkout needs.
    explicit GitRepository(std::filesystem::path directory) : directory_(std::move(directory)) {
        std::filesystem::create_directories(directory_);
        git({"init", "-q", "-b", "main"});
        git({"-c", "user.name=Test", "-c", "user.email=test@example.com", "commit", "-q",
             "--allow-empty", "-m", "first"});
    }

    // Takes the arguments by value because it puts the program name in front of them. A failed
    // assertion here leaves this helper only; the calling test records the failure and goes on.
    void git(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), "git");
        RunOptions options;
        options.cwd = directory_.string();
        auto run = run_program(arguments, options);
        // After the insertion, index 1 is the first argument passed in, which names the failed
        // step in the message.
        ASSERT_TRUE(run.has_value() && run->succeeded())
            << arguments[1] << ": " << (run ? run->standard_error : "git did not start");
    }

    [[nodiscard]] const std::filesystem::path& directory() const { return directory_; }

private:
    std::filesystem::path directory_;
};

class GetGitBranch : public ::testing::Test {
protected:
    TempDir home;
    // git reads no configuration of the user running the tests.
    ScopedEnv home_variable{"HOME", home.path().string()};
    // Keeps git from reading the system-wide configuration, which HOME does not cover.
    ScopedEnv no_system_config{"GIT_CONFIG_NOSYSTEM", "1"};
};

TEST_F(GetGitBranch, NamesTheCheckedOutBranchWithoutTheLineFeed) {
    GitRepository repository(home.path() / "repo");
    EXPECT_EQ(get_git_branch(repository.directory().string()), "main");
}

// The whole name has to come back, not just the part after the last slash, and git finds the
// repository from two levels below its top.
TEST_F(GetGitBranch, NamesABranchWithSlashesFromASubdirectory) {
    GitRepository repository(home.path() / "repo");
    repository.git({"checkout", "-q", "-b", "feature/history-search"});
    std::filesystem::create_directories(repository.directory() / "src" / "deep");
    EXPECT_EQ(get_git_branch((repository.directory() / "src" / "deep").string()),
              "feature/history-search");
}

TEST_F(GetGitBranch, AnswersNothingOnADetachedHead) {
    GitRepository repository(home.path() / "repo");
    repository.git({"checkout", "-q", "--detach"});
    EXPECT_EQ(get_git_branch(repository.directory().string()), std::nullopt);
}

// The fixture has set HOME to the temporary directory, so "~/project" is the repository created
// here.
TEST_F(GetGitBranch, ExpandsTheTildeToHome) {
    GitRepository repository(home.path() / "project");
    repository.git({"checkout", "-q", "-b", "tilde"});
    EXPECT_EQ(get_git_branch("~/project"), "tilde");
}

TEST_F(GetGitBranch, AnswersNothingOutsideARepositoryOrForAMissingDirectory) {
    std::filesystem::create_directories(home.path() / "plain");
    // Keeps git from finding a repository above the temporary directory.
    ScopedEnv ceiling("GIT_CEILING_DIRECTORIES", home.path().string());
    EXPECT_EQ(get_git_branch((home.path() / "plain").string()), std::nullopt);
    EXPECT_EQ(get_git_branch((home.path() / "missing").string()), std::nullopt);
    // The length of 7 keeps the NUL and the text after it in the path.
    EXPECT_EQ(get_git_branch(std::string("/tmp\0/x", 7)), std::nullopt);
}

TEST_F(GetGitBranch, AnswersNothingWhenGitCannotBeStarted) {
    // The repository must be built before PATH is replaced, as its constructor runs git too.
    GitRepository repository(home.path() / "repo");
    TempDir empty_bin;
    ScopedEnv path("PATH", empty_bin.path().string());
    EXPECT_EQ(get_git_branch(repository.directory().string()), std::nullopt);
}

}  // namespace
}  // namespace pimlet
