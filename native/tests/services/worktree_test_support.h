#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "services/git_repository.h"
#include "services/process_test_support.h"
#include "services/worktree_create.h"

namespace pimlet::testing {

// A temporary HOME with its own git identity and data folder, and a repository "project" in it
// with one committed file, README, on branch main.
class WorktreeTest : public ::testing::Test {
  protected:
    TempDir home;
    ScopedEnv home_variable{"HOME", home.str()};
    ScopedEnv data_home{"XDG_DATA_HOME", home.str() + "/data"};
    ScopedEnv no_system_config{"GIT_CONFIG_NOSYSTEM", "1"};
    ScopedEnv ceiling{"GIT_CEILING_DIRECTORIES", home.str()};
    bool identity = write_identity();
    GitRepository repo{home.path() / "project"};

    void SetUp() override {
        write_file(repo.directory() / "README", "one\ntwo\nthree\n");
        repo.git({"add", "README"});
        repo.git({"commit", "-q", "-m", "readme"});
    }

    // A worktree that must be made; fails the test otherwise.
    CreatedWorktree make_worktree(const std::string& name) {
        auto created = create_worktree(repo.directory().string(), name, "");
        EXPECT_TRUE(created.has_value()) << created.error();
        return created ? *created : CreatedWorktree{};
    }

    [[nodiscard]] std::string head_of(const std::filesystem::path& directory) const {
        return GitRepository::git_in(directory, {"rev-parse", "HEAD"});
    }

    [[nodiscard]] bool branch_exists(const std::string& branch) const {
        RunOptions options;
        options.cwd = repo.directory().string();
        auto run = run_program({"git", "show-ref", "--verify", "--quiet", "refs/heads/" + branch},
                               options);
        return run && run->succeeded();
    }

  private:
    bool write_identity() {
        write_file(home.path() / ".gitconfig",
                   "[user]\n\tname = Test\n\temail = test@example.com\n");
        return true;
    }
};

}  // namespace pimlet::testing
