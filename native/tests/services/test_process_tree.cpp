/*
 * Gives find_terminal_processes handmade process rows, terminal roots and listeners, and checks
 * which descendants of the shells come back, in what order and under which terminal. The
 * table-driven test flattens each result to text lines, so the expected values can be read beside
 * the rows that lead to them. Two further tests check the process groups and run the whole chain
 * on captured output, with parse_ps_table and parse_lsof_listeners feeding the tree walk.
 */
#include <gtest/gtest.h>

#include "process_test_support.h"
#include "services/process_tree.h"

namespace pimlet {
namespace {

using Ports = std::vector<uint16_t>;

// "pid tab command [ports] uptime|full command": one line per found process, so a failing case
// prints what was found.
std::vector<std::string> summarise(const std::vector<DetectedProcess>& found) {
    std::vector<std::string> lines;
    for (const auto& process : found) {
        std::string line = std::to_string(process.pid) + " " + process.source_tab_id + " " +
                           process.command + " [";
        for (size_t i = 0; i < process.ports.size(); ++i) {
            // A comma goes before each port but the first, as in "[6379,6380]"; without ports the
            // brackets stay empty.
            line += (i ? "," : "") + std::to_string(process.ports[i]);
        }
        line += "] " + std::to_string(process.uptime_secs) + "|" + process.full_command;
        lines.push_back(line);
    }
    return lines;
}

// A process of a group of its own unless told otherwise.
ProcessRow row(uint32_t pid, uint32_t parent, uint64_t uptime, std::string command,
               uint32_t group = 0) {
    // ProcessRow starts with the uptime, unlike the parameters here: row(101, 100, 30, "make")
    // becomes {30, 101, 100, 101, "make"}. Because 0 stands for "same as the pid", this helper
    // cannot make a row of group 0.
    return ProcessRow{uptime, pid, parent, group == 0 ? pid : group, std::move(command)};
}

TEST(ProcessTree, DecidesWhichDescendantsOfTheTerminalShellsAreListed) {
    struct Case {
        std::string name;
        // Order counts, since the roots are walked as listed. In the case with two roots, 300 is a
        // child of 200 and 200 a child of 100, so the walk from tab-a reaches 300 first and tab-b
        // does not get it.
        TerminalRoots roots;
        // The rows need no order, and a pid may occur twice. In the cycle case 101 is a child of
        // 100 and again a child of 102; it is listed once, with the values of its first row, make
        // at 5 seconds.
        std::vector<ProcessRow> processes;
        // Ports make a shell or a newborn process visible, but not a run of ps or lsof, a
        // terminal's root shell or a pid outside the terminals. Ports 7000, 4000 and 4001 belong
        // to such pids and so appear in no expected line.
        ListenerTable listeners;
        // Lines of summarise in rising pid order, whatever the order of roots and rows. The
        // command "./bin/" has nothing after its last slash, so its program name is empty and two
        // spaces stand before the brackets.
        std::vector<std::string> expected;
    };
    // The age limit is inclusive: at 1 second a process without ports is left out, at 2 it is
    // listed. Shells are told by the whole program name without its path, so "/usr/bin/zsh -i" is
    // a shell and bashtop is not, while "sh -c make" is one even though it runs a command.
    const std::vector<Case> cases = {
        {"a nested bash is not listed but the server it started is, under the same terminal",
         {{"tab-a", 100}},
         {row(100, 1, 60, "-bash"), row(101, 100, 30, "bash -c npm run dev"),
          row(102, 101, 29, "node server.js")},
         {{102, Ports{3000}}},
         {"102 tab-a node [3000] 29|node server.js"}},
        {"runs of ps and lsof are never listed, even old or listening, but their children are "
         "walked",
         {{"tab-a", 100}},
         {row(100, 1, 60, "zsh"), row(101, 100, 9, "ps -eo pid,ppid,pgid,etime,command"),
          row(102, 100, 9, "/usr/sbin/lsof -nP -iTCP -sTCP:LISTEN"), row(103, 102, 9, "sleep 100")},
         {{101, Ports{7000}}},
         {"103 tab-a sleep [] 9|sleep 100"}},
        {"a portless child is listed from 2 seconds of age; a listener at any age",
         {{"tab-a", 100}},
         {row(100, 1, 60, "bash"), row(101, 100, 1, "sleep 60"), row(102, 100, 2, "sleep 61"),
          row(103, 100, 0, "python3 -m http.server")},
         {{103, Ports{8000}}},
         {"102 tab-a sleep [] 2|sleep 61", "103 tab-a python3 [8000] 0|python3 -m http.server"}},
        {"shells are listed only when they listen",
         {{"tab-a", 100}},
         {row(100, 1, 60, "bash"), row(101, 100, 50, "sh -c make"), row(102, 100, 50, "/bin/bash"),
          row(103, 100, 50, "fish"), row(104, 100, 50, "/usr/bin/zsh -i"),
          row(105, 100, 50, "bashtop")},
         {{104, Ports{9000}}},
         {"104 tab-a zsh [9000] 50|/usr/bin/zsh -i", "105 tab-a bashtop [] 50|bashtop"}},
        {"the command is the program name of the first word",
         {{"tab-a", 100}},
         {row(100, 1, 60, "bash"), row(101, 100, 5, "/usr/local/bin/redis-server *:6379"),
          row(102, 100, 5, "./bin/")},
         {{101, Ports{6379, 6380}}},
         {"101 tab-a redis-server [6379,6380] 5|/usr/local/bin/redis-server *:6379",
          "102 tab-a  [] 5|./bin/"}},
        {"the root shell itself and processes outside the terminals are never listed",
         {{"tab-a", 100}},
         {row(1, 0, 900, "init"), row(100, 1, 60, "node repl"), row(200, 1, 60, "node other"),
          row(201, 200, 60, "sleep 500")},
         {{100, Ports{4000}}, {200, Ports{4001}}},
         {}},
        {"each terminal's processes carry its own id, sorted by pid across terminals",
         {{"tab-b", 200}, {"tab-a", 100}},
         {row(100, 1, 60, "bash"), row(200, 1, 60, "bash"), row(103, 200, 5, "sleep 1"),
          row(300, 100, 5, "sleep 2"), row(101, 100, 5, "sleep 3")},
         {},
         {"101 tab-a sleep [] 5|sleep 3", "103 tab-b sleep [] 5|sleep 1",
          "300 tab-a sleep [] 5|sleep 2"}},
        {"a process under two roots is listed once, with the first terminal walked",
         {{"tab-a", 100}, {"tab-b", 200}},
         {row(100, 1, 60, "bash"), row(200, 100, 60, "bash"), row(300, 200, 5, "vim")},
         {},
         {"300 tab-a vim [] 5|vim"}},
        {"a cycle of parents from a pid reused during the ps read still ends the walk",
         {{"tab-a", 100}},
         {row(100, 1, 60, "bash"), row(101, 100, 5, "make"), row(102, 101, 5, "cc"),
          row(101, 102, 0, "cc1")},
         {},
         {"101 tab-a make [] 5|make", "102 tab-a cc [] 5|cc"}},
        {"no roots find nothing", {}, {row(100, 1, 60, "bash"), row(101, 100, 5, "vim")}, {}, {}},
        {"a shell without children finds nothing",
         {{"tab-a", 100}},
         {row(100, 1, 60, "bash")},
         {},
         {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(summarise(find_terminal_processes(c.roots, c.processes, c.listeners)), c.expected)
            << c.name;
    }
}

TEST(ProcessTree, EachListedProcessCarriesTheProcessGroupOfItsCommandLine) {
    // man runs a second man and its pager in its own group: the page shows the three as one.
    std::vector<ProcessRow> processes = {
        row(100, 1, 60, "bash"), row(200, 100, 9, "man bash"), row(201, 200, 9, "man bash", 200),
        row(202, 200, 9, "pager", 200), row(300, 100, 9, "sleep 9")};
    std::vector<uint32_t> groups;
    for (const DetectedProcess& process :
         find_terminal_processes({{"tab-a", 100}}, processes, {})) {
        groups.push_back(process.process_group);
    }
    // Four processes give four entries in pid order. The three of group 200 are not merged here,
    // and 300 has a group of its own because row() was given none.
    EXPECT_EQ(groups, (std::vector<uint32_t>{200, 200, 200, 300}));
}

TEST(ProcessTree, FindsTheServersOfARealPsAndLsofCapture) {
    // The fixtures were taken together: 4486 is a bash that started two servers, a nested bash
    // with a third server, a renamed sleep and a plain sleep.
    std::vector<ProcessRow> processes = parse_ps_table(testing::fixture("ps_terminal_tree.txt"));
    ListenerTable listeners = parse_lsof_listeners(testing::fixture("lsof_listeners.txt"));

    // The two tables are joined by pid: 4489 takes its command line from ps and its ports 36423
    // and 36877 from lsof.
    std::vector<DetectedProcess> found =
        find_terminal_processes({{"tab-1", 4486}}, processes, listeners);

    // The nested bash is absent as a shell without a port, yet its server 4493 is reached through
    // it. The command loses its directory, while the full command line keeps the path.
    EXPECT_EQ(summarise(found),
              (std::vector<std::string>{
                  "4488 tab-1 python3 [36005] 3|/root/.pyenv/versions/3.11.7/bin/python3 -m "
                  "http.server 0 --bind 0.0.0.0",
                  "4489 tab-1 python3 [36423,36877] 3|/root/.pyenv/versions/3.11.7/bin/python3 "
                  "/tmp/h1cap/listen.py",
                  "4491 tab-1 worker [] 3|worker --name spaced 600",
                  "4492 tab-1 sleep [] 3|sleep 600",
                  "4493 tab-1 python3 [35733] 2|/root/.pyenv/versions/3.11.7/bin/python3 -m "
                  "http.server 0 --bind ::",
              }));
}

}  // namespace
}  // namespace pimlet
