#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <regex>
#include <set>

#include "pty_test_support.h"

namespace pimlet {
namespace {

using namespace std::chrono_literals;
using testing::read_until;
using testing::ShellHome;

// Runs one command line in a fresh terminal and answers what the shell printed up to `done`.
// The marker is computed by the shell so the echo of the command line never matches it.
std::string run_in_terminal(PtyManager& ptys, const std::string& id, const std::string& command) {
    EXPECT_TRUE(ptys.write(id, command + "; echo DONE_$((40+2))\n").has_value());
    return read_until(ptys, id, "DONE_42");
}

std::string create(PtyManager& ptys, std::optional<std::string> cwd = std::nullopt) {
    auto id = ptys.create_in(80, 24, cwd);
    EXPECT_TRUE(id.has_value()) << id.error();
    return id.value_or("");
}

std::optional<ExitRecord> wait_for_exit(PtyManager& ptys, const std::string& id) {
    for (auto deadline = std::chrono::steady_clock::now() + 10s;
         std::chrono::steady_clock::now() < deadline;) {
        for (auto& record : ptys.check_exited()) {
            if (record.id == id) return record;
        }
        std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
}

TEST(PtyManager, StartsALoginShellWithTheTerminalVariablesAt80By24) {
    ShellHome setup;
    PtyManager ptys;
    auto id = create(ptys);
    std::string out =
        run_in_terminal(ptys, id,
                        "shopt -q login_shell && echo LOGIN; echo "
                        "\"V=$TERM,$COLORTERM,$LANG,$TERM_PROGRAM,$TERM_PROGRAM_VERSION\"; "
                        "echo SIZE=$(stty size); echo ARG0=$0");
    EXPECT_NE(out.find("LOGIN\r\n"), std::string::npos) << out;
    // LANG is en_US.UTF-8 where that locale exists, else C.UTF-8.
    std::string language =
        LaunchFacts::current().has_locale("en_US.UTF-8") ? "en_US.UTF-8" : "C.UTF-8";
    EXPECT_NE(out.find("V=xterm-256color,truecolor," + language + ",pimlet," PIMLET_VERSION),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("SIZE=24 80"), std::string::npos) << out;
    EXPECT_NE(out.find("ARG0=/bin/bash"), std::string::npos) << out;
}

// An agent's hooks find their tab and app by these; a Pimlet started inside a tab of another
// must not hand that tab's id on.
TEST(PtyManager, TellsEachShellItsTerminalAndWhereSignalsGo) {
    ShellHome setup;
    testing::ScopedEnv outer_tab("PIMLET_TERMINAL_ID", "outer-tab");
    PtyManager ptys;
    auto unset = create(ptys);
    EXPECT_NE(run_in_terminal(ptys, unset,
                              "echo \"T=$PIMLET_TERMINAL_ID,S=${PIMLET_SIGNAL_SOCKET-unset}\"")
                  .find("T=" + unset + ",S=unset"),
              std::string::npos);
    ptys.set_signal_socket("/run/user/1000/app.socket");
    auto first = create(ptys);
    auto second = create(ptys);
    for (const auto& id : {first, second}) {
        const std::string out =
            run_in_terminal(ptys, id, "echo \"T=$PIMLET_TERMINAL_ID,S=$PIMLET_SIGNAL_SOCKET\"");
        EXPECT_NE(out.find("T=" + id + ",S=/run/user/1000/app.socket"), std::string::npos) << out;
    }
}

TEST(PtyManager, TerminalIdsAreDistinctVersion4Uuids) {
    ShellHome setup;
    PtyManager ptys;
    auto first = create(ptys);
    auto second = create(ptys);
    const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    EXPECT_TRUE(std::regex_match(first, uuid)) << first;
    EXPECT_TRUE(std::regex_match(second, uuid)) << second;
    EXPECT_NE(first, second);
    EXPECT_EQ(ptys.child_pids().size(), 2u);
}

TEST(PtyManager, StartsInTheRequestedDirectoryOrElseAtHome) {
    ShellHome setup;
    std::filesystem::create_directory(setup.home.path() / "projects");
    std::ofstream(setup.home.path() / "notes.txt") << "x";
    const std::string home = setup.home.str();
    struct Case {
        std::optional<std::string> cwd;
        std::string expected;
    };
    const Case cases[] = {
        {"~", home},
        {"~/projects", home + "/projects"},
        {"~bob", home},
        {home + "/notes.txt", home},
        {home + "/missing", home},
        {"", home},
        {std::nullopt, home},
        {"/tmp", "/tmp"},
    };
    PtyManager ptys;
    for (const auto& c : cases) {
        auto id = create(ptys, c.cwd);
        std::string out = run_in_terminal(ptys, id, "echo \"PWD=[$(pwd)]\"");
        EXPECT_NE(out.find("PWD=[" + c.expected + "]"), std::string::npos)
            << (c.cwd ? *c.cwd : "(none)") << "\n"
            << out;
        ptys.close(id);
    }
}

TEST(PtyManager, TheShellLeadsItsOwnSessionOnTheTerminal) {
    ShellHome setup;
    PtyManager ptys;
    auto id = create(ptys);
    std::string out =
        run_in_terminal(ptys, id, "echo \"SID=$(ps -o sid= -p $$ | tr -d ' ') PID=$$ TTY=$(tty)\"");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(out, match, std::regex("SID=(\\d+) PID=(\\d+) TTY=(\\S+)")))
        << out;
    EXPECT_EQ(match[1], match[2]);
    EXPECT_TRUE(match[3].str().starts_with("/dev/pts/")) << match[3];
}

TEST(PtyManager, PassesNoDescriptorAndNoIgnoredSignalToTheShell) {
    ShellHome setup;
    // A descriptor opened without close-on-exec, as a careless library might.
    int leaky = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaky, 3);
    signal(SIGPIPE, SIG_IGN);
    signal(SIGINT, SIG_IGN);
    PtyManager ptys;
    auto id = create(ptys);
    std::string out =
        run_in_terminal(ptys, id,
                        "[ -e /proc/$$/fd/" + std::to_string(leaky) +
                            " ] && echo FD=LEAKED || echo FD=CLEAN; grep SigIgn /proc/self/status");
    EXPECT_NE(out.find("FD=CLEAN"), std::string::npos) << out;
    EXPECT_NE(out.find("SigIgn:\t0000000000000000"), std::string::npos) << out;
    signal(SIGPIPE, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    ::close(leaky);
}

TEST(PtyManager, ReadAllListsOnlyTerminalsWithNewOutput) {
    ShellHome setup;
    PtyManager ptys;
    auto quiet = create(ptys);
    auto busy = create(ptys);
    // Let both shells print their prompts, then take everything.
    read_until(ptys, quiet, "never", 700ms);
    EXPECT_TRUE(ptys.read_all().empty());
    ASSERT_TRUE(ptys.write(busy, "echo HI_$((1+1))\n").has_value());
    std::string out = read_until(ptys, busy, "HI_2");
    EXPECT_NE(out.find("HI_2"), std::string::npos);
    std::this_thread::sleep_for(100ms);
    for (const auto& record : ptys.read_all()) EXPECT_EQ(record.id, busy);
}

// The manager's output signal once the shell's start-up output has been taken and the signal
// lowered, so that only what a test does next raises it.
std::shared_ptr<OutputSignal> quiet_output_signal(PtyManager& ptys, const std::string& id,
                                                  std::stop_token stop) {
    read_until(ptys, id, "never", 700ms);
    auto signal = ptys.output_arrived();
    (void)signal->wait_until(stop, std::chrono::steady_clock::now());
    return signal;
}

// Guards the answer to a keystroke waiting for the pump's next round: the pump sleeps on this
// signal, so output that never raised it would reach the page a round late.
TEST(PtyManager, RaisesTheOutputSignalWhenOutputArrivesAfterAQuietMoment) {
    ShellHome setup;
    PtyManager ptys;
    auto id = create(ptys);
    std::stop_source stop;
    auto signal = quiet_output_signal(ptys, id, stop.get_token());
    EXPECT_FALSE(signal->wait_until(stop.get_token(), std::chrono::steady_clock::now() + 100ms));
    ASSERT_TRUE(ptys.write(id, "echo HI_$((1+1))\n").has_value());
    EXPECT_TRUE(signal->wait_until(stop.get_token(), std::chrono::steady_clock::now() + 10s));
    EXPECT_NE(read_until(ptys, id, "HI_2").find("HI_2"), std::string::npos);
}

// The pump sleeps on the signal while nothing happens: a shell that ends without raising it
// would be heard of only at the pump's rare look.
TEST(PtyManager, RaisesTheOutputSignalWhenAShellEnds) {
    ShellHome setup;
    PtyManager ptys;
    auto id = create(ptys);
    std::stop_source stop;
    auto signal = quiet_output_signal(ptys, id, stop.get_token());
    ASSERT_TRUE(ptys.write(id, "exit 3\n").has_value());
    // After each raise the shell is looked for as the pump does: the last raise, at the end of
    // the reading, can come a moment before the shell can be reaped.
    std::vector<ExitRecord> exits;
    while (exits.empty()) {
        ASSERT_TRUE(signal->wait_until(stop.get_token(), std::chrono::steady_clock::now() + 10s))
            << "no raise for the end";
        (void)ptys.read_all();
        for (int look = 0; look < 100 && exits.empty(); ++look) {
            exits = ptys.check_exited();
            if (exits.empty()) std::this_thread::sleep_for(5ms);
        }
    }
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].code, 3u);
}

TEST(PtyManager, ReportsTheExitStatusOnceAndForgetsTheTerminal) {
    struct Case {
        const char* how;
        std::string command;
        uint32_t expected;
    };
    const Case cases[] = {
        {"exit 3", "exit 3\n", 3},
        {"killed from outside", "kill -9 $$\n", 1},
        {"exit 0", "exit\n", 0},
    };
    ShellHome setup;
    PtyManager ptys;
    for (const auto& c : cases) {
        auto id = create(ptys);
        pid_t pid = static_cast<pid_t>(ptys.child_pids().front().second);
        ASSERT_TRUE(ptys.write(id, c.command).has_value());
        auto record = wait_for_exit(ptys, id);
        ASSERT_TRUE(record.has_value()) << c.how;
        EXPECT_EQ(record->code, c.expected) << c.how;
        EXPECT_TRUE(ptys.check_exited().empty()) << c.how;
        EXPECT_EQ(ptys.write(id, "x").error(), "Terminal not found") << c.how;
        EXPECT_FALSE(testing::process_exists(pid)) << c.how << ": the shell was not reaped";
    }
}

TEST(PtyManager, DeliversWhatTheShellPrintedJustBeforeItExited) {
    ShellHome setup;
    PtyManager ptys;
    auto id = create(ptys);
    read_until(ptys, id, "never", 500ms);
    ASSERT_TRUE(ptys.write(id, "printf 'LAST_%s\\n' WORDS; exit 2\n").has_value());
    std::string seen;
    std::optional<ExitRecord> record;
    for (auto deadline = std::chrono::steady_clock::now() + 10s;
         !record && std::chrono::steady_clock::now() < deadline;) {
        // Collect nothing in between: everything must come with the exit.
        std::this_thread::sleep_for(10ms);
        auto exits = ptys.check_exited();
        if (!exits.empty()) record = exits.front();
    }
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->code, 2u);
    EXPECT_NE(record->remaining_output.find("LAST_WORDS"), std::string::npos)
        << record->remaining_output;
}

TEST(PtyManager, CloseForgetsTheTerminalWithoutAnExitRecord) {
    ShellHome setup;
    PtyManager ptys;
    auto id = create(ptys);
    pid_t pid = static_cast<pid_t>(ptys.child_pids().front().second);
    ptys.close(id);
    EXPECT_EQ(ptys.write(id, "ls\n").error(), "Terminal not found");
    EXPECT_EQ(ptys.resize(id, 100, 30).error(), "Terminal not found");
    ptys.close(id);  // a second close is no error
    ptys.close("never-issued");
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(ptys.check_exited().empty());
    EXPECT_FALSE(testing::process_exists(pid)) << "the shell was not reaped";
}

TEST(PtyManager, CloseKillsAShellThatIgnoresHangUp) {
    ShellHome setup;
    PtyManager ptys;
    auto id = create(ptys);
    pid_t pid = static_cast<pid_t>(ptys.child_pids().front().second);
    run_in_terminal(ptys, id, "trap '' HUP");
    ptys.close(id);
    for (int i = 0; i < 200 && testing::process_exists(pid); ++i) std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(testing::process_exists(pid));
}

TEST(PtyManager, ResizeReachesTheShell) {
    ShellHome setup;
    PtyManager ptys;
    auto id = create(ptys);
    ASSERT_TRUE(ptys.resize(id, 132, 43).has_value());
    std::string out = run_in_terminal(ptys, id, "echo SIZE=$(stty size)");
    EXPECT_NE(out.find("SIZE=43 132"), std::string::npos) << out;
}

TEST(PtyManager, WritesToAShellThatIsNotReadingReturnAtOnceAndArriveInOrder) {
    ShellHome setup;
    PtyManager ptys;
    auto id = create(ptys);
    // The shell sleeps while far more than the terminal's input buffer is written to it; then
    // it reads everything and checks that every numbered line came, in order.
    const int lines = 50000;
    ASSERT_TRUE(ptys.write(id, "stty -icanon -echo; sleep 1; head -n " + std::to_string(lines) +
                                   " | awk 'NR!=$1+1{bad=1} END{print (bad?\"DISORDER\":\"ORDER\") "
                                   "\"_\" NR}'\n")
                    .has_value());
    std::string input;
    for (int i = 0; i < lines; ++i) input += std::to_string(i) + "\n";
    for (size_t offset = 0; offset < input.size(); offset += 4096) {
        ASSERT_TRUE(ptys.write(id, std::string_view(input).substr(offset, 4096)).has_value());
    }
    std::string out = read_until(ptys, id, "_" + std::to_string(lines), 30s);
    EXPECT_NE(out.find("ORDER_" + std::to_string(lines)), std::string::npos) << out.substr(0, 400);
    EXPECT_EQ(out.find("DISORDER_"), std::string::npos);
}

TEST(PtyManager, AFloodingProgramIsHeldBackWithoutLosingAByte) {
    ShellHome setup;
    PtyManager ptys;
    auto id = create(ptys);
    read_until(ptys, id, "never", 300ms);
    const int count = 2000000;  // about 15 MB, several times the output queue
    ASSERT_TRUE(
        ptys.write(id, "stty -echo; seq 1 " + std::to_string(count) + "; echo END_$((6*7))\n")
            .has_value());
    // Nobody collects for a while: the queue must stop growing at its bound.
    std::this_thread::sleep_for(1500ms);
    std::string all;
    for (auto& record : ptys.read_all()) all += record.bytes;
    EXPECT_LE(all.size(),
              Terminal::kCreditHighMark + Terminal::kReadsPerWakeUp * Terminal::kReadSize);
    // Collected and acknowledged as the page does, the rest follows.
    ASSERT_TRUE(ptys.acknowledge_output(id, all.size()).has_value());
    auto deadline = std::chrono::steady_clock::now() + 60s;
    while (all.find("END_42") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        for (auto& record : ptys.read_all()) {
            all += record.bytes;
            ASSERT_TRUE(ptys.acknowledge_output(id, record.bytes.size()).has_value());
        }
        std::this_thread::sleep_for(5ms);
    }
    // Every number arrives once, in order.
    size_t start = all.find("1\r\n2\r\n");
    ASSERT_NE(start, std::string::npos);
    long expected = 1;
    size_t pos = start;
    while (expected <= count) {
        size_t end = all.find("\r\n", pos);
        ASSERT_NE(end, std::string::npos) << "stopped at " << expected;
        ASSERT_EQ(all.compare(pos, end - pos, std::to_string(expected)), 0) << "at " << expected;
        pos = end + 2;
        ++expected;
    }
}

TEST(PtyManager, FailsToStartAMissingShellAndRegistersNothing) {
    testing::TempDir home;
    testing::ScopedEnv home_env("HOME", home.str());
    testing::ScopedEnv shell_env("SHELL", std::string("/nonexistent/shell"));
    PtyManager ptys;
    auto id = ptys.create_in(80, 24, std::nullopt);
    ASSERT_FALSE(id.has_value());
    EXPECT_NE(id.error().find("No such file or directory (os error 2)"), std::string::npos)
        << id.error();
    EXPECT_EQ(ptys.size(), 0u);
}

}  // namespace
}  // namespace pimlet
