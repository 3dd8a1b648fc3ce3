#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "commands/command_test_support.h"
#include "main/commands/dispatcher.h"
#include "pty_test_support.h"

namespace pimlet {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using nlohmann::ordered_json;
using testing::keep_trying;
using testing::RecordingBadge;
using testing::ShellHome;

class DispatcherTest : public ::testing::Test {
  protected:
    CommandResult call(std::string_view name, const json& args = json::object()) {
        return dispatcher.dispatch(name, args);
    }

    std::string create_terminal(const json& args = json::object(),
                                std::string_view name = "create_terminal") {
        auto id = call(name, args);
        EXPECT_TRUE(id.has_value()) << id.error();
        if (!id || !id->is_string()) return "";
        return id->get<std::string>();
    }

    // Runs a command line in the terminal and answers its output up to a marker that the shell
    // computes, so that the echo of the command line never matches it.
    std::string run(const std::string& id, const std::string& line) {
        auto written =
            call("write_terminal", {{"id", id}, {"data", line + "; echo END_$((6*7))\n"}});
        EXPECT_TRUE(written.has_value()) << written.error();
        std::string collected;
        keep_trying(
            [&] {
                auto records = state.with_ptys([](PtyManager& ptys) { return ptys.read_all(); });
                for (const auto& record : records.value_or(std::vector<OutputRecord>{})) {
                    if (record.id == id) collected += record.bytes;
                }
            },
            [&] { return collected.find("END_42") != std::string::npos; });
        return collected;
    }

    size_t terminal_count() {
        return state.with_ptys([](PtyManager& ptys) { return ptys.size(); }).value_or(0);
    }

    void poison() {
        auto failed = state.with_ptys([](PtyManager&) -> int { throw std::runtime_error("boom"); });
        ASSERT_FALSE(failed.has_value());
    }

    ShellHome setup;
    AppState state;
    RecordingBadge badge;
    Dispatcher dispatcher{CommandContext{state, badge}};
};

TEST_F(DispatcherTest, AnUnknownCommandFailsAndChangesNothing) {
    std::string id = create_terminal();
    auto result = call("close_all_terminals", {{"id", id}});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "unknown command `close_all_terminals`");
    EXPECT_EQ(terminal_count(), 1u);
    EXPECT_NE(run(id, "echo still-$((1+1))").find("still-2"), std::string::npos);
}

TEST_F(DispatcherTest, ARejectedArgumentStopsTheCallBeforeTheTerminalIsTouched) {
    std::string id = create_terminal();
    auto resized = call("resize_terminal", {{"id", id}, {"cols", 70000}, {"rows", 10}});
    ASSERT_FALSE(resized.has_value());
    EXPECT_EQ(resized.error(),
              "invalid args `cols` for command `resize_terminal`: expected an unsigned 16-bit "
              "integer, got 70000");
    EXPECT_NE(run(id, "echo SIZE=$(stty size)").find("SIZE=24 80"), std::string::npos);

    auto closed = call("close_terminal", {{"id", json::array({id})}});
    ASSERT_FALSE(closed.has_value());
    EXPECT_EQ(terminal_count(), 1u);
}

TEST_F(DispatcherTest, TerminalCommandsCreateFeedResizeAndCloseARealShell) {
    std::string id = create_terminal();
    EXPECT_EQ(id.size(), 36u);

    auto resized = call("resize_terminal", {{"id", id}, {"cols", 100}, {"rows", 30}});
    ASSERT_TRUE(resized.has_value()) << resized.error();
    EXPECT_EQ(*resized, ordered_json(nullptr));
    EXPECT_NE(run(id, "echo SIZE=$(stty size)").find("SIZE=30 100"), std::string::npos);

    auto closed = call("close_terminal", {{"id", id}});
    ASSERT_TRUE(closed.has_value()) << closed.error();
    EXPECT_EQ(*closed, ordered_json(nullptr));
    EXPECT_EQ(terminal_count(), 0u);

    struct AfterClose {
        const char* command;
        json args;
    };
    const AfterClose calls[] = {
        {"write_terminal", {{"id", id}, {"data", "ls\n"}}},
        {"resize_terminal", {{"id", id}, {"cols", 80}, {"rows", 24}}},
    };
    for (const auto& [command, args] : calls) {
        auto result = call(command, args);
        ASSERT_FALSE(result.has_value()) << command;
        EXPECT_EQ(result.error(), "Terminal not found") << command;
    }
    for (const std::string& unknown : {id, std::string("never-issued")}) {
        auto again = call("close_terminal", {{"id", unknown}});
        ASSERT_TRUE(again.has_value()) << again.error();
        EXPECT_EQ(*again, ordered_json(nullptr));
    }
}

TEST_F(DispatcherTest, CreateTerminalInStartsInTheGivenDirectoryAndAtHomeWithoutOne) {
    std::filesystem::create_directory(setup.home.path() / "work");
    const std::string home = setup.home.str();
    struct Case {
        json args;
        std::string directory;
    };
    const Case cases[] = {
        {{{"cwd", home + "/work"}}, home + "/work"},
        {{{"cwd", "~/work"}}, home + "/work"},
        {{{"cwd", nullptr}}, home},
        {json::object(), home},
        {{{"cwd", home + "/missing"}}, home},
    };
    for (const auto& [args, directory] : cases) {
        std::string id = create_terminal(args, "create_terminal_in");
        EXPECT_NE(run(id, "echo \"PWD=$(pwd)\"").find("PWD=" + directory + "\r"), std::string::npos)
            << args.dump();
    }
}

TEST_F(DispatcherTest, APoisonedLockFailsEveryTerminalCommandAndEmptiesTheScan) {
    std::string id = create_terminal();
    poison();
    const std::pair<const char*, json> calls[] = {
        {"create_terminal", json::object()},
        {"create_terminal_in", {{"cwd", "/"}}},
        {"write_terminal", {{"id", id}, {"data", "ls\n"}}},
        {"resize_terminal", {{"id", id}, {"cols", 80}, {"rows", 24}}},
        {"close_terminal", {{"id", id}}},
    };
    for (const auto& [command, args] : calls) {
        auto result = call(command, args);
        ASSERT_FALSE(result.has_value()) << command;
        EXPECT_EQ(result.error(), "poisoned lock: another task failed inside") << command;
    }
    auto scan = call("scan_processes");
    ASSERT_TRUE(scan.has_value()) << scan.error();
    EXPECT_EQ(*scan, ordered_json::array());
}

TEST_F(DispatcherTest, SetDockBadgeHandsTheCountToTheBadgeAndAnswersNull) {
    for (uint32_t count : {3u, 0u, 4294967295u}) {
        auto result = call("set_dock_badge", {{"count", count}});
        ASSERT_TRUE(result.has_value()) << result.error();
        EXPECT_EQ(*result, ordered_json(nullptr));
    }
    EXPECT_EQ(badge.counts(), (std::vector<uint32_t>{3, 0, 4294967295u}));
}

TEST_F(DispatcherTest, StatFileAnswersItsRecordWithKeysInOrderOrTheSystemError) {
    std::ofstream(setup.home.path() / "Report.PDF") << "12345";
    auto result = call("stat_file", {{"path", setup.home.str() + "/./Report.PDF"}});
    ASSERT_TRUE(result.has_value()) << result.error();
    std::string resolved = std::filesystem::canonical(setup.home.path() / "Report.PDF").string();
    EXPECT_EQ(result->dump(), R"({"name":"Report.PDF","path":")" + resolved +
                                  R"(","size_bytes":5,"extension":"pdf"})");

    auto missing = call("stat_file", {{"path", setup.home.str() + "/missing.txt"}});
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

TEST_F(DispatcherTest, ReadShellHistoryAnswersEntriesWithKeysInOrder) {
    std::ofstream(setup.home.path() / ".bash_history") << "ls\ngit status\nmake\n";
    auto result = call("read_shell_history", {{"query", "S"}, {"limit", 5}});
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->dump(),
              R"([{"command":"git status","timestamp":0},{"command":"ls","timestamp":0}])");
}

TEST_F(DispatcherTest, GetGitBranchAnswersNullOutsideARepository) {
    auto result = call("get_git_branch", {{"path", "~"}});
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(*result, ordered_json(nullptr));
}

TEST_F(DispatcherTest, OpenUrlRefusesAnAddressThatIsNotHttp) {
    auto result = call("open_url", {{"url", "file:///etc/passwd"}});
    ASSERT_FALSE(result.has_value());
    EXPECT_FALSE(result.error().empty());
}

TEST_F(DispatcherTest, ScanProcessesFindsAChildOfATerminalAndKillProcessStopsIt) {
    std::string id = create_terminal();
    ASSERT_TRUE(call("write_terminal", {{"id", id}, {"data", "sleep 300\n"}}).has_value());

    ordered_json found;
    auto scan = [&] {
        auto result = call("scan_processes");
        ASSERT_TRUE(result.has_value()) << result.error();
        found = nullptr;
        for (const auto& entry : *result) {
            if (entry["command"] == "sleep") found = entry;
        }
    };
    // A child is listed once it is two seconds old.
    ASSERT_TRUE(keep_trying(
        scan, [&] { return !found.is_null(); }, 200ms));
    std::vector<std::string> keys;
    for (const auto& item : found.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"pid", "source_tab_id", "command", "full_command",
                                              "ports", "uptime_secs"}));
    EXPECT_EQ(found["source_tab_id"], id);
    EXPECT_EQ(found["full_command"], "sleep 300");
    EXPECT_EQ(found["ports"], ordered_json::array());

    auto killed = call("kill_process", {{"pid", found["pid"]}, {"force", true}});
    ASSERT_TRUE(killed.has_value()) << killed.error();
    EXPECT_EQ(*killed, ordered_json(nullptr));
    EXPECT_TRUE(keep_trying(
        scan, [&] { return found.is_null(); }, 100ms));
}

// Guards the pill and the composer's choice: the program in front, whether it waits for typed
// input, and null once the shell is back in front.
TEST_F(DispatcherTest, NamesTheProgramInFrontOfATerminalAndWhetherItReadsIt) {
    std::string id = create_terminal();
    run(id, "true");
    auto front = [&] { return call("get_foreground_process", {{"id", id}}); };
    auto shell_front = front();
    ASSERT_TRUE(shell_front.has_value()) << shell_front.error();
    EXPECT_EQ(*shell_front, ordered_json(nullptr));

    struct Case {
        const char* line;
        const char* name;
        const char* command_line;
        bool reading;
    };
    const Case cases[] = {
        {"sleep 5", "sleep", "sleep 5", false},
        {"cat", "cat", "cat", true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(call("write_terminal", {{"id", id}, {"data", std::string(c.line) + "\n"}}));
        ordered_json seen;
        EXPECT_TRUE(keep_trying(
            [&] {
                auto answer = front();
                seen = answer ? *answer : ordered_json(answer.error());
            },
            [&] {
                return seen.is_object() && seen["name"] == c.name &&
                       seen["reading_terminal"] == c.reading;
            }))
            << c.line << ": " << seen.dump();
        EXPECT_EQ(seen["command_line"], c.command_line);
        EXPECT_GT(seen["pid"].get<int>(), 0);
        // Ctrl+C ends it; the shell is in front again.
        ASSERT_TRUE(call("write_terminal", {{"id", id}, {"data", "\x03"}}));
        EXPECT_TRUE(keep_trying([&] { seen = front().value_or(ordered_json("error")); },
                                [&] { return seen.is_null(); }))
            << c.line << ": " << seen.dump();
    }

    auto unknown = call("get_foreground_process", {{"id", "no-such-terminal"}});
    ASSERT_FALSE(unknown.has_value());
    EXPECT_EQ(unknown.error(), "Terminal not found");
}

TEST_F(DispatcherTest, AcknowledgesOutputOfKnownTerminalsOnly) {
    std::string id = create_terminal();
    auto acked = call("ack_output", {{"id", id}, {"bytes", 4096}});
    ASSERT_TRUE(acked.has_value()) << acked.error();
    EXPECT_EQ(*acked, ordered_json(nullptr));
    auto unknown = call("ack_output", {{"id", "no-such-terminal"}, {"bytes", 1}});
    ASSERT_FALSE(unknown.has_value());
    EXPECT_EQ(unknown.error(), "Terminal not found");
}

TEST(DispatcherLanes, TerminalCommandsShareOneLaneAndServicesAnother) {
    for (const CommandSpec& command : kCommands) {
        bool terminal = command.name.ends_with("_terminal") ||
                        command.name == "create_terminal_in" || command.name == "ack_output";
        EXPECT_EQ(Dispatcher::lane_of(command.name),
                  terminal ? CommandLane::terminal : CommandLane::service)
            << command.name;
    }
    EXPECT_EQ(Dispatcher::lane_of("Create_terminal"), std::nullopt);
}

}  // namespace
}  // namespace pimlet
