/*
 * Starts real shells through PtyManager, has them run servers and sleeps, and checks what
 * scan_processes and kill_process make of the live process tree. Commands typed into a terminal
 * write their pids to files in a temporary home, which is how a test knows which process to look
 * for. Shells and servers start at their own pace, so the tests scan again and again until the
 * wanted state shows or 60 seconds have passed.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "process_test_support.h"
#include "pty/pty_manager.h"
#include "services/process_scanner.h"
#include "support/unique_fd.h"

namespace pimlet {
namespace {

using namespace std::chrono_literals;
using testing::ScopedEnv;
using testing::TempDir;

// The pid a command in the terminal wrote to `<home>/<name>.pid`, once it is there.
std::optional<uint32_t> pid_file(const std::filesystem::path& home, const std::string& name) {
    std::string text = testing::read_file(home / (name + ".pid"));
    // echo ends its output with a newline, so text without one is a file that is missing or not
    // completely written. Callers that poll simply ask again in the next round.
    if (text.empty() || text.back() != '\n') return std::nullopt;
    return static_cast<uint32_t>(std::stoul(text));
}

// The parent pid from /proc, so that clean-up only signals processes still in our tree.
std::optional<uint32_t> parent_of(uint32_t pid) {
    std::string stat = testing::read_file("/proc/" + std::to_string(pid) + "/stat");
    // The name in the parentheses may itself hold spaces or a ")", so the search runs from the
    // end. In "7 (a) b) S 1234 5" it finds the second ")", four characters before the parent pid,
    // where stoul reads 1234 and stops at the space.
    size_t end_of_name = stat.rfind(')');
    if (end_of_name == std::string::npos) return std::nullopt;
    // ") S 1234 ...": the state, then the parent pid.
    return static_cast<uint32_t>(std::stoul(stat.substr(end_of_name + 4)));
}

bool accepts_connection_on_loopback(uint16_t port) {
    UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The kernel completes the handshake for a listening socket before the server calls accept, so
    // success shows that something listens on the port, even if the server is busy.
    return connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

// An unknown pid gives null just like one that is not in the list, so a pid file not yet written
// reads as "not found". The result points into found and must not be used once that vector is
// replaced or destroyed.
const DetectedProcess* find_pid(const std::vector<DetectedProcess>& found,
                                std::optional<uint32_t> pid) {
    if (!pid) return nullptr;
    for (const auto& process : found) {
        if (process.pid == *pid) return &process;
    }
    return nullptr;
}

class ProcessScannerInRealTerminals : public ::testing::Test {
  protected:
    void TearDown() override {
        // Hanging up ends the jobs of an interactive bash; what survives is killed, but only
        // while it is still a child of a process of this test.
        std::vector<uint32_t> parents;
        for (const auto& [id, pid] : ptys_.child_pids()) parents.push_back(pid);
        if (auto nested = pid_file(home_.path(), "nested_bash")) parents.push_back(*nested);
        for (const char* name :
             {"server", "sleep", "short", "nested_bash", "nested_server", "lsof", "other_sleep"}) {
            auto pid = pid_file(home_.path(), name);
            if (!pid) continue;
            auto parent = parent_of(*pid);
            if (parent && std::find(parents.begin(), parents.end(), *parent) != parents.end()) {
                ::kill(static_cast<pid_t>(*pid), SIGKILL);
            }
        }
        for (const auto& [id, pid] : ptys_.child_pids()) ptys_.close(id);
    }

    // ASSERT macros need a function returning void, so a terminal that cannot be created yields an
    // empty id, which callers must check themselves. The commands go in as typed input: each needs
    // its newline to run, and none need have started when this returns.
    std::string open_terminal(const std::string& commands) {
        auto id = ptys_.create_in(80, 24, home_.path().string());
        EXPECT_TRUE(id.has_value()) << (id ? "" : id.error());
        if (!id) return {};
        auto written = ptys_.write(*id, commands);
        EXPECT_TRUE(written.has_value()) << (written ? "" : written.error());
        return *id;
    }

    // The order of these members matters: HOME is taken from the directory's path, and both
    // variables are set before ptys_ exists and can start a shell. On destruction ptys_ goes
    // first.
    TempDir home_;
    ScopedEnv shell_{"SHELL", "/bin/bash"};
    ScopedEnv home_variable_{"HOME", home_.path().string()};
    PtyManager ptys_;
};

TEST_F(ProcessScannerInRealTerminals, FindsServersAndLongRunningCommandsUnderEachTerminal) {
    // $! is the pid of the latest background job, so each echo directly follows its own job. The
    // single quotes leave the inner $! to the nested bash, which writes its server's pid, while
    // the outer $! is the nested bash itself; its wait keeps it alive as the server's parent. Port
    // 0 lets the kernel pick a free port, so runs do not collide.
    std::string terminal = open_terminal(
        "/usr/bin/python3 -m http.server 0 --bind 127.0.0.1 >/dev/null 2>&1 &"
        " echo $! > \"$HOME/server.pid\"\n"
        "sleep 300 & echo $! > \"$HOME/sleep.pid\"\n"
        "sleep 1 & echo $! > \"$HOME/short.pid\"\n"
        "bash -c '/usr/bin/python3 -m http.server 0 --bind 127.0.0.1 >/dev/null 2>&1 &"
        " echo $! > \"$HOME/nested_server.pid\"; wait' & echo $! > \"$HOME/nested_bash.pid\"\n"
        "lsof -r 1 -a -p $$ >/dev/null 2>&1 & echo $! > \"$HOME/lsof.pid\"\n");
    std::string other_terminal = open_terminal("sleep 301 & echo $! > \"$HOME/other_sleep.pid\"\n");
    ASSERT_FALSE(terminal.empty());
    ASSERT_FALSE(other_terminal.empty());

    const auto& home = home_.path();
    // The four pointers below point into this vector, which each round replaces, so they are
    // looked up anew right after the scan.
    std::vector<DetectedProcess> found;
    const DetectedProcess* server = nullptr;
    const DetectedProcess* nested_server = nullptr;
    const DetectedProcess* sleeper = nullptr;
    const DetectedProcess* other_sleeper = nullptr;
    // Polls until everything has appeared; the deadline only stops a broken run.
    auto give_up = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < give_up) {
        TerminalRoots roots = ptys_.child_pids();
        ASSERT_EQ(roots.size(), 2u);
        found = scan_processes(roots);

        for (const auto& process : found) {
            for (const auto& [id, shell_pid] : roots) EXPECT_NE(process.pid, shell_pid);
        }
        // short ends after about 1 second, before the 2 seconds at which a process without ports
        // is listed. nested_bash is a shell without a port. lsof repeats because of -r 1, so it
        // grows old enough and is hidden by its name alone.
        for (const char* hidden : {"short", "nested_bash", "lsof"}) {
            EXPECT_EQ(find_pid(found, pid_file(home, hidden)), nullptr) << hidden << " is listed";
        }
        server = find_pid(found, pid_file(home, "server"));
        nested_server = find_pid(found, pid_file(home, "nested_server"));
        sleeper = find_pid(found, pid_file(home, "sleep"));
        other_sleeper = find_pid(found, pid_file(home, "other_sleep"));
        // Null in the early rounds, while the sleep is still too young to be listed.
        if (sleeper) {
            EXPECT_GE(sleeper->uptime_secs, 2u);
        }
        // A server can be listed for its age before it has bound its port, so finding it is not
        // enough to stop.
        if (server && !server->ports.empty() && nested_server && !nested_server->ports.empty() &&
            sleeper && other_sleeper) {
            break;
        }
        std::this_thread::sleep_for(250ms);
    }
    ASSERT_NE(server, nullptr);
    ASSERT_NE(nested_server, nullptr);
    ASSERT_NE(sleeper, nullptr);
    ASSERT_NE(other_sleeper, nullptr);

    EXPECT_EQ(server->source_tab_id, terminal);
    EXPECT_EQ(server->command, "python3");
    EXPECT_EQ(server->full_command, "/usr/bin/python3 -m http.server 0 --bind 127.0.0.1");
    // The group the kernel holds the process in: the page shows a group as one row.
    EXPECT_EQ(server->process_group,
              static_cast<uint32_t>(getpgid(static_cast<pid_t>(server->pid))));
    ASSERT_EQ(server->ports.size(), 1u);
    EXPECT_TRUE(accepts_connection_on_loopback(server->ports[0]));

    EXPECT_EQ(nested_server->source_tab_id, terminal);
    ASSERT_EQ(nested_server->ports.size(), 1u);
    EXPECT_TRUE(accepts_connection_on_loopback(nested_server->ports[0]));

    EXPECT_EQ(sleeper->source_tab_id, terminal);
    EXPECT_EQ(sleeper->command, "sleep");
    EXPECT_EQ(sleeper->full_command, "sleep 300");
    EXPECT_TRUE(sleeper->ports.empty());

    EXPECT_EQ(other_sleeper->source_tab_id, other_terminal);

    // Strictly rising pids mean that the list is sorted across both terminals and holds no process
    // twice.
    for (size_t i = 1; i < found.size(); ++i) EXPECT_LT(found[i - 1].pid, found[i].pid);
}

TEST_F(ProcessScannerInRealTerminals, AStopFromKillProcessEndsTheServerAndItLeavesTheScan) {
    std::string terminal = open_terminal(
        "/usr/bin/python3 -m http.server 0 --bind 127.0.0.1 >/dev/null 2>&1 &"
        " echo $! > \"$HOME/server.pid\"\n");
    ASSERT_FALSE(terminal.empty());

    const DetectedProcess* server = nullptr;
    std::vector<DetectedProcess> found;
    auto give_up = std::chrono::steady_clock::now() + 60s;
    while (!server && std::chrono::steady_clock::now() < give_up) {
        found = scan_processes(ptys_.child_pids());
        server = find_pid(found, pid_file(home_.path(), "server"));
        // A server that does not listen yet counts as not found, so the signal goes to one that is
        // up.
        if (server && server->ports.empty()) server = nullptr;
        if (!server) std::this_thread::sleep_for(250ms);
    }
    ASSERT_NE(server, nullptr);
    const uint32_t pid = server->pid;

    ASSERT_TRUE(kill_process(pid, false).has_value());

    bool gone = false;
    // SIGTERM leaves the server to end in its own time, so the first scans may still show it.
    give_up = std::chrono::steady_clock::now() + 60s;
    while (!gone && std::chrono::steady_clock::now() < give_up) {
        // The scan's temporary vector lives until the end of this statement, long enough for the
        // null check.
        gone = find_pid(scan_processes(ptys_.child_pids()), pid) == nullptr;
        if (!gone) std::this_thread::sleep_for(250ms);
    }
    EXPECT_TRUE(gone);
}

}  // namespace
}  // namespace pimlet
