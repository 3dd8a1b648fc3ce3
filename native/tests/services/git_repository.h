#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/subprocess.h"

namespace pimlet::testing {

// A real repository made with the git command line, in a directory of its own, on branch main
// with one empty commit.
class GitRepository {
  public:
    explicit GitRepository(std::filesystem::path directory) : directory_(std::move(directory)) {
        std::filesystem::create_directories(directory_);
        git({"init", "-q", "-b", "main"});
        git({"-c", "user.name=Test", "-c", "user.email=test@example.com", "commit", "-q",
             "--allow-empty", "-m", "first"});
    }

    // Runs git in the repository and fails the test when it does not succeed; its output.
    std::string git(std::vector<std::string> arguments) const {
        return git_in(directory_, arguments);
    }

    static std::string git_in(const std::filesystem::path& directory,
                              std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "git");
        RunOptions options;
        options.cwd = directory.string();
        auto run = run_program(arguments, options);
        EXPECT_TRUE(run.has_value() && run->succeeded())
            << arguments[1] << ": " << (run ? run->standard_error : "git did not start");
        return run ? run->standard_output : std::string();
    }

    [[nodiscard]] const std::filesystem::path& directory() const { return directory_; }

  private:
    std::filesystem::path directory_;
};

}  // namespace pimlet::testing
