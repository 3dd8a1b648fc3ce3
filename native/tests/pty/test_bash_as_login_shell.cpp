// A tab's bash must be the bash the user gets from `bash -l` in any terminal: the same options,
// variables, history and start-up, with our prompt marks as the only addition. Each case starts
// both on real terminals from two homes holding the same files and compares what they report.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "pty/pty_spawn.h"
#include "pty/shell_integration.h"
#include "pty/shell_launch.h"
#include "scoped_fixtures.h"

namespace pimlet {
namespace {

using namespace std::chrono_literals;
using Files = std::vector<std::pair<std::string, std::string>>;

constexpr std::string_view kPrompt = "[ready] ";

// Ends the user's .bashrc of every case. `dump_state` writes everything a program or the user can
// see of the shell's settings, less what changes by itself (process ids, clocks, random numbers)
// and the prompt variables our marks go into.
constexpr std::string_view kDumpState = R"SH(
PS1='[ready] '
dump_state() {
  local name
  {
    shopt
    set -o
    echo "flags $-"
    for name in $(compgen -v); do
      case $name in
        __pimlet_*|PROMPT_COMMAND|PS0|PS1|BASHPID|EPOCHREALTIME|EPOCHSECONDS|PPID|RANDOM|SECONDS|SRANDOM|_|name) ;;
        *) declare -p "$name" ;;
      esac
    done
    declare -F | grep -v ' __pimlet_'
    alias
    trap -p
    HISTTIMEFORMAT= history
  } > ~/state.txt 2>&1
}
)SH";

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// bash on a terminal of its own, typed into a line at a time; the user's prompt says when it is
// ready for the next line.
class LoginBash {
  public:
    LoginBash(const std::filesystem::path& home, bool integrated) : home_(home) {
        LaunchFacts facts = LaunchFacts::current();
        facts.shell_variable = "/bin/bash";
        facts.home_variable = home.string();
        const std::vector<std::string> inherited = {"HOME=" + home.string(),
                                                    "PATH=/usr/local/bin:/usr/bin:/bin",
                                                    "USER=pimlet", "LOGNAME=pimlet"};
        LaunchPlan plan = plan_launch(std::nullopt, inherited, facts);
        if (integrated) {
            auto directory = install_shell_integration(
                IntegratedShell::bash, (home / ".local/share/com.tollen.pimlet").string());
            if (!directory) return;
            add_shell_integration(plan, IntegratedShell::bash, *directory);
        }
        auto spawned = spawn_shell_on_pty(80, 24, plan);
        if (spawned) shell_ = std::move(*spawned);
    }

    ~LoginBash() {
        if (shell_.pid <= 0) return;
        kill(shell_.pid, SIGHUP);
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (waitpid(shell_.pid, nullptr, WNOHANG) != 0) return;
            std::this_thread::sleep_for(10ms);
        }
        kill(shell_.pid, SIGKILL);
        waitpid(shell_.pid, nullptr, 0);
    }

    LoginBash(const LoginBash&) = delete;
    LoginBash& operator=(const LoginBash&) = delete;

    [[nodiscard]] bool wait_for_prompt() { return wait_for_prompts(1); }

    // Types one line; answers whether the shell came back to its prompt after it.
    [[nodiscard]] bool run(const std::string& line) {
        const size_t prompts = count_prompts();
        const std::string typed = line + "\r";
        if (::write(shell_.master.get(), typed.data(), typed.size()) !=
            static_cast<ssize_t>(typed.size())) {
            return false;
        }
        return wait_for_prompts(prompts + 1);
    }

    // A file the user's code wrote in its home, with the home's path written as "~".
    [[nodiscard]] std::string home_file(const std::string& name) const {
        std::string text = read_text(home_ / name);
        replace_all(text, home_.string(), "~");
        return text;
    }

    [[nodiscard]] const std::string& bytes() const { return bytes_; }

  private:
    [[nodiscard]] size_t count_prompts() const {
        size_t found = 0;
        for (size_t at = bytes_.find(kPrompt); at != std::string::npos;
             at = bytes_.find(kPrompt, at + kPrompt.size())) {
            ++found;
        }
        return found;
    }

    // False at once when the shell has gone: its terminal reads end of file.
    bool wait_for_prompts(size_t wanted) {
        const auto deadline = std::chrono::steady_clock::now() + 15s;
        while (count_prompts() < wanted) {
            if (shell_.pid <= 0 || std::chrono::steady_clock::now() > deadline) return false;
            pollfd ready{shell_.master.get(), POLLIN, 0};
            if (::poll(&ready, 1, 50) <= 0) continue;
            char buffer[4096];
            const ssize_t got = ::read(shell_.master.get(), buffer, sizeof buffer);
            if (got <= 0 && errno != EAGAIN && errno != EINTR) return false;
            if (got > 0) bytes_.append(buffer, static_cast<size_t>(got));
        }
        return true;
    }

    std::filesystem::path home_;
    SpawnedShell shell_;
    std::string bytes_;
};

struct StartUpCase {
    const char* id;
    Files files;                       // the user's start-up files, besides the shared .bashrc part
    std::vector<std::string> lines;    // typed after the first prompt, before the state is dumped
    std::vector<std::string> written;  // files the user's code writes, compared as well
};

const StartUpCase kCases[] = {
    // Its start-up ends on a failed test: the first prompt sees that status.
    {"PlainSetUp",
     {{".bash_profile", ". ~/.bashrc\n[ -r ~/.bash_aliases ] && . ~/.bash_aliases\n"},
      {".bashrc",
       "HISTCONTROL=ignoreboth\nshopt -s histappend\n"
       "PROMPT_COMMAND='echo \"$?\" >> ~/statuses'\n"
       "seen_at_start=\"$HISTFILE $MAILCHECK $(shopt -p inherit_errexit) $-\"\n"},
      {".bash_history", "echo from an earlier session\n"}},
     {"false && true", "(exit 3)", "echo \"$?\"", "true"},
     {"statuses"}},
    {"ErrexitNounsetPipefailErrTrapAndPromptCommandArray",
     {{".profile", ". ~/.bashrc\n"},
      {".bashrc",
       "set -euo pipefail\ntrap 'echo \"trapped $?\" >> ~/errors' ERR\n"
       "PROMPT_COMMAND=('echo \"$?\" >> ~/statuses')\n"}},
     {"false && true", "false || true", "! true", "true | false || true", "echo alive"},
     {"statuses", "errors"}},
    {"HistoryFileOfTheUsersOwnChoosing",
     {{".bash_login", "HISTFILE=~/.my_history\nHISTTIMEFORMAT='%F '\n. ~/.bashrc\n"},
      {".bashrc", "shopt -s inherit_errexit\nMAILCHECK=5\n"},
      {".my_history", "#1700000000\necho chosen file\n"},
      {".bash_history", "echo default file\n"}},
     {"history 1 >/dev/null"},
     {}},
};

class BashAsLoginShell : public ::testing::TestWithParam<StartUpCase> {};

TEST_P(BashAsLoginShell, HasTheOptionsVariablesAndHistoryOfBashL) {
    const StartUpCase& c = GetParam();
    testing::TempDir tab_home;
    testing::TempDir reference_home;
    for (const auto* home : {&tab_home, &reference_home}) {
        for (const auto& [name, text] : c.files) {
            std::ofstream(home->path() / name) << text << (name == ".bashrc" ? kDumpState : "");
        }
    }

    LoginBash tab(tab_home.path(), true);
    LoginBash reference(reference_home.path(), false);
    ASSERT_TRUE(tab.wait_for_prompt()) << tab.bytes();
    ASSERT_TRUE(reference.wait_for_prompt()) << reference.bytes();
    for (const std::string& line : c.lines) {
        ASSERT_TRUE(reference.run(line)) << line << "\n" << reference.bytes();
        ASSERT_TRUE(tab.run(line)) << "the tab's shell did not come back after " << line << "\n"
                                   << tab.bytes();
    }
    ASSERT_TRUE(reference.run("dump_state")) << reference.bytes();
    ASSERT_TRUE(tab.run("dump_state")) << tab.bytes();

    EXPECT_EQ(tab.home_file("state.txt"), reference.home_file("state.txt"));
    for (const std::string& name : c.written) {
        EXPECT_EQ(tab.home_file(name), reference.home_file(name)) << name;
    }
}

void PrintTo(const StartUpCase& c, std::ostream* out) { *out << c.id; }

INSTANTIATE_TEST_SUITE_P(UserSetUps, BashAsLoginShell, ::testing::ValuesIn(kCases),
                         [](const auto& param_info) { return param_info.param.id; });

struct HistoryFileCase {
    const char* name;
    const char* bashrc;
    const char* file;                     // the history file to read back
    std::optional<std::string> expected;  // its text once the lines ran; nothing: not written
};

// Written as each prompt comes back, so that a search finds the command while the tab still
// runs; only what bash keeps in its history goes there, in bash's own format.
TEST(BashHistoryFile, ATabsCommandsReachTheHistoryFileAsBashKeepsThem) {
    const HistoryFileCase cases[] = {
        {"timestamps as HISTTIMEFORMAT asks, a line with a leading space left out",
         "HISTCONTROL=ignorespace\nHISTTIMEFORMAT='%F '\n", ".bash_history",
         "#T\necho kept\n#T\nhistory 1 >/dev/null\n"},
        {"the user's own file, where bash keeps a leading space unless told",
         "HISTFILE=~/.my_history\n", ".my_history",
         "echo kept\n echo secret\nhistory 1 >/dev/null\n"},
        {"no history file when HISTFILE is unset", "unset HISTFILE\n", ".history", std::nullopt},
        {"none while history is off", "set +o history\n", ".bash_history", std::nullopt},
    };
    for (const HistoryFileCase& c : cases) {
        testing::TempDir home;
        std::ofstream(home.path() / ".bash_profile") << c.bashrc << kDumpState;
        LoginBash tab(home.path(), true);
        ASSERT_TRUE(tab.wait_for_prompt()) << tab.bytes();
        for (const char* line : {"echo kept", " echo secret", "history 1 >/dev/null"}) {
            ASSERT_TRUE(tab.run(line)) << c.name << "\n" << tab.bytes();
        }
        if (!c.expected) {
            EXPECT_FALSE(std::filesystem::exists(home.path() / c.file)) << c.name;
            continue;
        }
        std::string written = tab.home_file(c.file);
        for (size_t at = written.find('#'); at != std::string::npos;
             at = written.find('#', at + 1)) {
            const size_t end = written.find('\n', at);
            written.replace(at + 1, end - at - 1, "T");
        }
        EXPECT_EQ(written, *c.expected) << c.name;
    }
}

}  // namespace
}  // namespace pimlet
