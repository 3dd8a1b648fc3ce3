// read_shell_history over a 200,000-line zsh history in a temporary HOME: the newest 50 commands
// (an empty query stops early), a rare query (walks every line) and a common one.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "services/shell_history.h"

namespace {

// Times pimlet::read_shell_history against a generated .zsh_history whose contents, and so the
// number of hits per query, are known in advance. The benchmark library calls SetUp, the case and
// TearDown around a run, so building and deleting the file stays outside the timed loop. SetUp
// writes the file and points HOME at it, run() queries it and checks the result count, and
// TearDown puts HOME back. HOME belongs to the whole process, which is why it is saved and
// restored.
constexpr int kLines = 200000;
constexpr const char* kRareCommand = "ssh deploy@Rare-Host.example";

// A history as a developer's zsh writes it: repeated commands, varied arguments, some non-ASCII
// text, and one rare command near the oldest end.
std::string history_text() {
    static constexpr const char* kCommands[] = {
        "git status",
        "git commit -m 'Fix the output pump'",
        "ls -la",
        "cd ~/src/pimlet",
        "cargo build --release",
        "npm run dev",
        "make test",
        "vim native/src/services/shell_history.cpp",
        "docker compose up -d",
        "echo \"caf\xC3\xA9 \xE2\x9C\x93\"",
    };
    std::string text;
    text.reserve(static_cast<size_t>(kLines) * 56);
    // The ten commands and the 997 suffixes share no factor, so a text repeats after 9,970 lines:
    // "git status # 5" stands at i = 5 and again at 9975. At i = 10 the rare command takes the
    // place of "git status # 10".
    for (int i = 0; i < kLines; ++i) {
        const std::string command =
            i == 10 ? std::string(kRareCommand)
                    : std::string(kCommands[i % 10]) + " # " + std::to_string(i % 997);
        text += ": " + std::to_string(1700000000 + i) + ":0;" + command + "\n";
    }
    return text;
}

class ShellHistoryFile : public benchmark::Fixture {
  public:
    void SetUp(const benchmark::State&) override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "pimlet-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return;
        home_ = pattern;
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // a query reads it.
        std::ofstream(*home_ / ".zsh_history", std::ios::binary) << history_text();
        // Copied into a string, because the setenv below may invalidate the pointer from getenv.
        if (const char* old = getenv("HOME")) old_home_ = old;
        setenv("HOME", home_->c_str(), 1);
    }

    void TearDown(const benchmark::State&) override {
        if (old_home_) {
            setenv("HOME", old_home_->c_str(), 1);
        } else {
            unsetenv("HOME");
        }
        std::error_code ignored;
        if (home_) std::filesystem::remove_all(*home_, ignored);
        home_.reset();
        old_home_.reset();
    }

  protected:
    void run(benchmark::State& state, const char* query, size_t expected_results) {
        if (!home_) {
            state.SkipWithError("no temporary HOME");
            return;
        }
        for (auto _ : state) {
            auto entries = pimlet::read_shell_history(query, 50);
            if (entries.size() != expected_results) {
                // SkipWithError does not leave the loop by itself, hence the break.
                state.SkipWithError("unexpected number of results");
                break;
            }
            benchmark::DoNotOptimize(entries);
        }
        state.counters["lines"] = kLines;
    }

  private:
    std::optional<std::filesystem::path> home_;
    std::optional<std::string> old_home_;
};

BENCHMARK_DEFINE_F(ShellHistoryFile, EmptyQuery)(benchmark::State& state) { run(state, "", 50); }
BENCHMARK_DEFINE_F(ShellHistoryFile, RareQuery)(benchmark::State& state) {
    run(state, "rare-host", 1);
}
// Two of the ten commands contain "git", so 50 hits lie within about 250 neighbouring lines.
BENCHMARK_DEFINE_F(ShellHistoryFile, CommonQuery)(benchmark::State& state) {
    run(state, "GIT", 50);
}

BENCHMARK_REGISTER_F(ShellHistoryFile, EmptyQuery)->Unit(benchmark::kMillisecond);
BENCHMARK_REGISTER_F(ShellHistoryFile, RareQuery)->Unit(benchmark::kMillisecond);
BENCHMARK_REGISTER_F(ShellHistoryFile, CommonQuery)->Unit(benchmark::kMillisecond);

}  // namespace
