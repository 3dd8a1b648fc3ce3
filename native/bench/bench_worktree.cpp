// The worktree commands on a repository of 10,000 files: making a worktree (the native part of
// opening a worktree tab) and worktree_status with 50 changed files, half of them committed.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "services/worktree_create.h"
#include "services/worktree_status.h"
#include "support/subprocess.h"

namespace {

namespace fs = std::filesystem;

// Times create_worktree and worktree_status on a generated repository of 100 folders with 100
// files each. SetUp redirects the environment into a temporary folder, writes the files and
// commits them; ready_ tells the cases whether that worked. The cases then call the services on
// repo_, and TearDown restores the environment and deletes the folder with all that was made in
// it. Preparation comes before the timed loops, so only the service calls and their checks are
// measured.
constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 100;
// Must not exceed kFolders, since each change goes to file0.txt of a different folder, and must be
// at least 2 for the commit halfway to happen.
constexpr int kChangedFiles = 50;

// Runs git in the directory with an identity given on the command line, because the temporary HOME
// has no git configuration to supply one for commits. Returns false both when the program cannot
// be run and when it does not succeed.
bool git(const fs::path& directory, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(),
                     {"git", "-c", "user.name=Bench", "-c", "user.email=bench@example.com"});
    pimlet::RunOptions options;
    options.cwd = directory.string();
    auto run = pimlet::run_program(arguments, options);
    return run && run->succeeded();
}

std::string file_text(int number) {
    std::string text;
    for (int line = 0; line < 20; ++line) {
        text += "line " + std::to_string(line) + " of file " + std::to_string(number) + "\n";
    }
    return text;
}

// A temporary HOME and data folder with a committed repository of 10,000 small files.
class LargeRepository : public benchmark::Fixture {
  public:
    void SetUp(const benchmark::State&) override {
        std::string pattern = (fs::temp_directory_path() / "pimlet-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return;
        home_ = pattern;
        remember("HOME", home_->string());
        remember("XDG_DATA_HOME", (*home_ / "data").string());
        // Keeps the machine's system-wide git configuration from affecting the timings.
        remember("GIT_CONFIG_NOSYSTEM", "1");
        repo_ = *home_ / "large";
        for (int folder = 0; folder < kFolders; ++folder) {
            const fs::path dir = repo_ / ("dir" + std::to_string(folder));
            fs::create_directories(dir);
            for (int file = 0; file < kFilesPerFolder; ++file) {
                // The number is unique over the repository, for example 3 * 100 + 7 = 307 for
                // dir3/file7.txt, so no two files have the same content and git stores a blob for
                // each.
                std::ofstream(dir / ("file" + std::to_string(file) + ".txt"))
                    << file_text(folder * kFilesPerFolder + file);
            }
        }
        // The order matters: add needs the repository and commit needs the index. The first
        // failure stops the chain and leaves ready_ false.
        ready_ = git(repo_, {"init", "-q", "-b", "main"}) && git(repo_, {"add", "-A"}) &&
                 git(repo_, {"commit", "-q", "-m", "files"});
    }

    void TearDown(const benchmark::State&) override {
        // Undone in reverse, so that a name remembered twice would end with its oldest value.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                unsetenv(it->first.c_str());
            }
        }
        saved_.clear();
        std::error_code ignored;
        if (home_) fs::remove_all(*home_, ignored);
        home_.reset();
    }

  protected:
    // Call before the variable is changed elsewhere. An unset variable is saved as nullopt, apart
    // from an empty one, so that TearDown can unset it again.
    void remember(const std::string& name, const std::string& value) {
        const char* old = getenv(name.c_str());
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name.c_str(), value.c_str(), 1);
    }

    std::optional<fs::path> home_;
    fs::path repo_;
    bool ready_ = false;

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

BENCHMARK_DEFINE_F(LargeRepository, CreateWorktree)(benchmark::State& state) {
    if (!ready_) {
        state.SkipWithError("no repository");
        return;
    }
    int made = 0;
    for (auto _ : state) {
        // The counter gives each iteration a new name, w0 to w4 over the five iterations, and the
        // worktrees pile up until TearDown.
        auto created = pimlet::create_worktree(repo_.string(), "w" + std::to_string(made++), "");
        if (!created) {
            state.SkipWithError(created.error().c_str());
            break;
        }
    }
    state.counters["files"] = kFolders * kFilesPerFolder;
}

BENCHMARK_DEFINE_F(LargeRepository, WorktreeStatusWith50ChangedFiles)(benchmark::State& state) {
    auto created = ready_ ? pimlet::create_worktree(repo_.string(), "status", "")
                          : std::unexpected(std::string("no repository"));
    if (!created) {
        state.SkipWithError(created.error().c_str());
        return;
    }
    const fs::path worktree = created->path;
    for (int i = 0; i < kChangedFiles; ++i) {
        std::ofstream(worktree / ("dir" + std::to_string(i)) / "file0.txt", std::ios::app)
            << "changed\n";
        // At i = 24 the files of dir0 to dir24 are committed on the worktree's own branch; those
        // of dir25 to dir49 stay uncommitted. The status must report both halves to reach 50.
        if (i == kChangedFiles / 2 - 1) git(worktree, {"commit", "-q", "-am", "half"});
    }
    for (auto _ : state) {
        auto status = pimlet::worktree_status(worktree.string());
        if (!status || status->files.size() != static_cast<size_t>(kChangedFiles)) {
            state.SkipWithError(status ? "unexpected number of files" : status.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(status);
    }
    state.counters["files"] = kFolders * kFilesPerFolder;
}

// A fixed iteration count spares the trial runs that would otherwise repeat the costly SetUp, and
// bounds the disk space used.
BENCHMARK_REGISTER_F(LargeRepository, CreateWorktree)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_REGISTER_F(LargeRepository, WorktreeStatusWith50ChangedFiles)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace
