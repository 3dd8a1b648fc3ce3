#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "pty_test_support.h"
#include "support/proc_stat.h"

namespace pimlet {
namespace {

using namespace std::chrono_literals;
using testing::read_until;
using testing::ShellHome;

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs a command line and waits until the shell has run it.
void run(PtyManager& ptys, const std::string& id, const std::string& line) {
    ASSERT_TRUE(ptys.write(id, line + "\necho READY_$((40+2))\n").has_value());
    ASSERT_NE(read_until(ptys, id, "READY_42").find("READY_42"), std::string::npos) << line;
}

pid_t shell_pid(PtyManager& ptys, const std::string& id) {
    for (const auto& [terminal, pid] : ptys.child_pids()) {
        if (terminal == id) return static_cast<pid_t>(pid);
    }
    return -1;
}

// Every process (but the leader) of the sessions led by `leaders`; a closed terminal leaves none.
std::vector<pid_t> members_of_sessions(const std::set<pid_t>& leaders) {
    std::vector<pid_t> members;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        auto pid = static_cast<pid_t>(std::stol(name));
        auto stat = read_proc_stat(pid);
        if (stat && leaders.contains(stat->session) && stat->state != 'Z') members.push_back(pid);
    }
    return members;
}

// Waits for the members to go: the hang-up reaches them at once, but they end in their own time.
std::vector<pid_t> members_left_after_a_while(const std::set<pid_t>& leaders) {
    std::vector<pid_t> left = members_of_sessions(leaders);
    for (auto give_up = Clock::now() + 3s; !left.empty() && Clock::now() < give_up;) {
        std::this_thread::sleep_for(20ms);
        left = members_of_sessions(leaders);
    }
    return left;
}

// Children of this process that ended and were never reaped.
size_t zombie_children() {
    size_t zombies = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        auto stat = read_proc_stat(static_cast<pid_t>(std::stol(name)));
        if (stat && stat->parent == getpid() && stat->state == 'Z') ++zombies;
    }
    return zombies;
}

// Guards against quitting one shell after another: each shell that takes its time over the
// hang-up used to hold the quit up for 200 ms and was then killed before it could finish.
TEST(QuittingWithLiveShells, HangsUpEveryShellAtOnceAndLetsEachFinishWithinTheSecond) {
    ShellHome setup;
    // A shell that takes 0.4 s over its hang-up before it ends (bash at its prompt ends at once).
    const auto slow_shell = setup.home.path() / "slow-shell";
    {
        std::ofstream script(slow_shell);
        script << "#!/bin/sh\n"
                  "trap 'sleep 0.4; touch \"$HOME/finished-$$\"; exit' HUP\n"
                  "echo READY_42\n"
                  "while :; do sleep 0.05; done\n";
    }
    std::filesystem::permissions(slow_shell, std::filesystem::perms::owner_all);
    testing::ScopedEnv shell_env("SHELL", slow_shell.string());
    auto ptys = std::make_unique<PtyManager>();
    std::vector<pid_t> pids;
    for (int i = 0; i < 4; ++i) {
        auto id = ptys->create_in(80, 24, std::nullopt);
        ASSERT_TRUE(id.has_value()) << id.error();
        ASSERT_NE(read_until(*ptys, *id, "READY_42").find("READY_42"), std::string::npos);
        pids.push_back(shell_pid(*ptys, *id));
    }
    auto start = Clock::now();
    ptys.reset();
    double elapsed = seconds_since(start);
    std::printf("[ figures  ] 4 shells that take 0.4 s over their hang-up: quit took %.3f s\n",
                elapsed);
    EXPECT_LT(elapsed, 1.5);
    for (pid_t pid : pids) {
        EXPECT_TRUE(
            std::filesystem::exists(setup.home.path() / ("finished-" + std::to_string(pid))))
            << "shell " << pid << " was killed before its hang-up handler finished";
        EXPECT_FALSE(testing::process_exists(pid)) << "shell " << pid << " was not reaped";
    }
}

TEST(QuittingWithLiveShells, KillsShellsThatIgnoreTheHangUpAfterOneSecondInAll) {
    ShellHome setup;
    auto ptys = std::make_unique<PtyManager>();
    std::vector<pid_t> pids;
    for (int i = 0; i < 4; ++i) {
        auto id = ptys->create_in(80, 24, std::nullopt);
        ASSERT_TRUE(id.has_value()) << id.error();
        run(*ptys, *id, "trap '' HUP");
        pids.push_back(shell_pid(*ptys, *id));
    }
    auto start = Clock::now();
    ptys.reset();
    double elapsed = seconds_since(start);
    std::printf("[ figures  ] 4 shells that ignore the hang-up: quit took %.3f s\n", elapsed);
    // One second for all of them, not one each.
    EXPECT_LT(elapsed, 2.0);
    for (pid_t pid : pids) EXPECT_FALSE(testing::process_exists(pid)) << pid;
}

// Guards against jobs outliving their closed terminal: a shell that survives its hang-up (it
// ignores it) used to be killed alone, and its jobs lived on without a terminal.
TEST(ClosingATerminal, HangsUpTheJobsOfAShellThatIgnoresTheHangUp) {
    ShellHome setup;
    PtyManager ptys;
    auto id = ptys.create_in(80, 24, std::nullopt);
    ASSERT_TRUE(id.has_value()) << id.error();
    // The jobs start before the trap, so they do not inherit the ignored hang-up.
    run(ptys, *id, "sleep 1000 & sleep 1001 & trap '' HUP");
    pid_t shell = shell_pid(ptys, *id);
    ASSERT_GE(members_of_sessions({shell}).size(), 2u);
    ptys.close(*id);
    EXPECT_EQ(members_left_after_a_while({shell}), std::vector<pid_t>{});
}

// The promise: opening and closing many terminals leaves no zombie and no process behind,
// whatever the shells do with the hang-up.
TEST(OpeningAndClosingTerminals, AThousandLeaveNoZombieAndNoOrphan) {
    ShellHome setup;
    PtyManager ptys;
    // One shell in each batch survives its hang-up and costs the close its whole wait.
    const std::string survivor = "sleep 1000 & trap '' HUP";
    const std::string setups[] = {
        "true",                       // a plain shell
        "trap 'echo bye; exit' HUP",  // traps the hang-up and ends
        "sleep 1000 &",               // a background job
        "sleep 1000 & disown",        // a job the shell forgot
    };
    constexpr int kTotal = 1000;
    constexpr int kBatch = 25;
    int opened = 0;
    size_t orphans = 0;
    auto start = Clock::now();
    while (opened < kTotal) {
        std::map<std::string, std::string> output;
        std::set<pid_t> shells;
        for (int i = 0; i < kBatch; ++i, ++opened) {
            auto id = ptys.create_in(80, 24, std::nullopt);
            ASSERT_TRUE(id.has_value()) << id.error();
            const std::string& line = i == 0 ? survivor : setups[i % std::size(setups)];
            ASSERT_TRUE(ptys.write(*id, line + "\necho READY_$((40+2))\n").has_value());
            output[*id];
            shells.insert(shell_pid(ptys, *id));
        }
        auto all_ready = [&] {
            for (const auto& [id, text] : output) {
                if (text.find("READY_42") == std::string::npos) return false;
            }
            return true;
        };
        for (auto give_up = Clock::now() + 30s; !all_ready() && Clock::now() < give_up;) {
            for (auto& record : ptys.read_all()) output[record.id] += record.bytes;
            std::this_thread::sleep_for(5ms);
        }
        ASSERT_TRUE(all_ready());
        for (const auto& [id, text] : output) ptys.close(id);
        orphans += members_left_after_a_while(shells).size();
    }
    // Killed shells not reaped at once are reaped with the next check.
    (void)ptys.check_exited();
    size_t zombies = zombie_children();
    std::printf("[ figures  ] %d terminals opened and closed in %.1f s: %zu zombies, %zu orphans\n",
                opened, seconds_since(start), zombies, orphans);
    EXPECT_EQ(zombies, 0u);
    EXPECT_EQ(orphans, 0u);
    EXPECT_EQ(ptys.size(), 0u);
}

}  // namespace
}  // namespace pimlet
