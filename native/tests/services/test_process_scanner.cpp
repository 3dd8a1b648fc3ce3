/*
 * Runs scan_processes with shell scripts in place of ps and lsof, so that exit codes, missing
 * tools and exact command lines can be tested. A test installs its scripts in the temporary
 * directory that PATH names, scans, and then looks at the processes found, at the log of runs, or
 * at both. The last test needs no tools and fixes the JSON text of a process.
 */
#include <gtest/gtest.h>

#include "process_test_support.h"
#include "services/process_scanner.h"

namespace pimlet {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

// The scan's failure paths need ps and lsof to misbehave, which the real tools will not do on
// demand: these tests put stand-ins first on PATH that log their arguments and answer from the
// captured fixtures.
class ProcessScannerWithStandInTools : public ::testing::Test {
  protected:
    void install(const std::string& tool, const std::string& body) {
        testing::write_executable(bin_.path() / tool, "#!/bin/sh\necho \"" + tool + " $*\" >> '" +
                                                          log_path() + "'\n" + body + "\n");
    }
    [[nodiscard]] std::string log_path() const { return (bin_.path() / "runs.log").string(); }
    [[nodiscard]] std::string runs() const { return testing::read_file(log_path()); }
    [[nodiscard]] static std::string fixture_path(const std::string& name) {
        return std::string(PIMLET_FIXTURES) + "/" + name;
    }

    // Has to stay declared before path_, whose initialiser reads this directory's path.
    TempDir bin_;
    ScopedEnv path_{"PATH", bin_.path().string()};
};

TEST_F(ProcessScannerWithStandInTools, WithNoTerminalNeitherToolIsStarted) {
    install("ps", "exit 0");
    install("lsof", "exit 0");

    EXPECT_TRUE(scan_processes({}).empty());
    EXPECT_EQ(runs(), "");
}

TEST_F(ProcessScannerWithStandInTools, RunsPsAndLsofWithTheirColumnsAndFilters) {
    install("ps", "/bin/cat '" + fixture_path("ps_terminal_tree.txt") + "'");
    install("lsof", "/bin/cat '" + fixture_path("lsof_listeners.txt") + "'; exit 1");

    std::vector<DetectedProcess> found = scan_processes({{"tab-1", 4486}});

    // This fixes the order of the two runs as well. -P matters to the parser, which drops a port
    // given as a name, such as *:http.
    EXPECT_EQ(runs(), "ps -eo pid,ppid,pgid,etime,command\nlsof -nP -iTCP -sTCP:LISTEN\n");
    // lsof's exit status 1 (its answer when it finds nothing) does not discard its output.
    ASSERT_EQ(found.size(), 5u);
    EXPECT_EQ(found[0].pid, 4488u);
    EXPECT_EQ(found[0].ports, std::vector<uint16_t>{36005});
    EXPECT_EQ(found[0].process_group, 4486u);
}

TEST_F(ProcessScannerWithStandInTools, APsThatFailsOrCannotStartGivesAnEmptyList) {
    // Both bodies print the complete table first, so an empty result shows that exit status 1 or
    // the death by signal is what rejects it.
    const std::string failures[] = {
        "/bin/cat '" + fixture_path("ps_terminal_tree.txt") + "'; exit 1",
        "/bin/cat '" + fixture_path("ps_terminal_tree.txt") + "'; kill -9 $$",
    };
    install("lsof", "/bin/cat '" + fixture_path("lsof_listeners.txt") + "'");
    for (const auto& body : failures) {
        install("ps", body);
        EXPECT_TRUE(scan_processes({{"tab-1", 4486}}).empty()) << body;
    }
    // lsof is still installed and reports listeners, but without ps there is no tree to place them
    // in.
    std::filesystem::remove(bin_.path() / "ps");
    EXPECT_TRUE(scan_processes({{"tab-1", 4486}}).empty());
}

TEST_F(ProcessScannerWithStandInTools, WithoutLsofOnlyOlderNonShellProcessesAreListed) {
    install("ps", "/bin/cat '" + fixture_path("ps_terminal_tree.txt") + "'");

    std::vector<DetectedProcess> found = scan_processes({{"tab-1", 4486}});

    std::vector<uint32_t> pids;
    for (const auto& process : found) {
        pids.push_back(process.pid);
        EXPECT_TRUE(process.ports.empty()) << process.pid;
    }
    // 4493 gets in on age alone: it is 2 seconds old, the least a process without ports needs.
    // 4490, the nested bash, stays out as a shell.
    EXPECT_EQ(pids, (std::vector<uint32_t>{4488, 4489, 4491, 4492, 4493}));
}

TEST(DetectedProcessJson, HasItsKeysInDeclarationOrder) {
    DetectedProcess process{
        .pid = 4294967295u,
        .source_tab_id = "0f8fad5b-d9cb-469f-a165-70867728950e",
        .command = "node",
        .full_command = "node server.js --port 3000",
        .ports = {3000, 65535},
        .uptime_secs = 18446744073709551615ull,
        .process_group = 4294967295u,
    };
    // The largest integers must come out digit for digit, which a detour through double would
    // spoil for 18446744073709551615. The field process_group goes out under the key pgid.
    EXPECT_EQ(to_json(process).dump(),
              R"({"pid":4294967295,"source_tab_id":"0f8fad5b-d9cb-469f-a165-70867728950e",)"
              R"("command":"node","full_command":"node server.js --port 3000",)"
              R"("ports":[3000,65535],"uptime_secs":18446744073709551615,"pgid":4294967295})");
    process.ports.clear();
    EXPECT_EQ(to_json(process)["ports"].dump(), "[]");
}

}  // namespace
}  // namespace pimlet
