/*
 * Drives the dispatcher by command name and JSON arguments, as a caller would, and checks the
 * answers, the exact error texts and the effects behind them. Terminal tests start real shells in
 * a temporary home, type into them through write_terminal and read the output straight from the
 * terminal manager under the state's lock. Badge and notifier are recorders, so a test can tell
 * what reached them and what was stopped before. Since shells and processes answer in their own
 * time, checks on them poll until a condition holds instead of looking once.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

#include "commands/command_test_support.h"
#include "commands/dispatcher.h"
#include "pty_test_support.h"
#include "services/git_repository.h"

// Handed to posix_spawnp below, so that the process started there gets the test's own environment.
extern char** environ;

namespace pimlet {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using nlohmann::ordered_json;
using testing::keep_trying;
using testing::RecordingBadge;
using testing::ShellHome;

// Members are built in the order of their declaration: the temporary shell home is in place before
// a terminal can start, and the dispatcher comes after the state, badge and notifier it is given.
// Teardown runs the other way round, so the dispatcher goes first.
class DispatcherTest : public ::testing::Test {
  protected:
    CommandResult call(std::string_view name, const json& args = json::object()) {
        return dispatcher.dispatch(name, args);
    }

    // Answers an empty id on failure, with the failure already recorded. EXPECT is used because
    // ASSERT cannot leave a function that returns a value.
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
        // The marker is typed as END_$((6*7)) and printed as END_42. It follows the command after
        // a semicolon, so it is printed even if the command fails, but not before the command
        // ends: a line that keeps running needs write_terminal instead.
        auto written =
            call("write_terminal", {{"id", id}, {"data", line + "; echo END_$((6*7))\n"}});
        EXPECT_TRUE(written.has_value()) << written.error();
        std::string collected;
        // The result is ignored on purpose: after a timeout the caller gets what was collected so
        // far, and its own search for the expected text fails. Records of other terminals read
        // along the way are dropped.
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

    // A failure inside the lock also reads as 0 here.
    size_t terminal_count() {
        return state.with_ptys([](PtyManager& ptys) { return ptys.size(); }).value_or(0);
    }

    ShellHome setup;
    AppState state;
    RecordingBadge badge;
    testing::RecordingNotifier notifier;
    Dispatcher dispatcher{CommandContext{state, badge, notifier}};
};

TEST_F(DispatcherTest, AnUnknownCommandFailsAndChangesNothing) {
    std::string id = create_terminal();
    // The id is a live one, so the name alone can be the reason for the refusal.
    auto result = call("close_all_terminals", {{"id", id}});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "unknown command `close_all_terminals`");
    EXPECT_EQ(terminal_count(), 1u);
    // The shell computes still-2 itself, which shows that it still runs commands and does not
    // merely echo them.
    EXPECT_NE(run(id, "echo still-$((1+1))").find("still-2"), std::string::npos);
}

TEST_F(DispatcherTest, ARejectedArgumentStopsTheCallBeforeTheTerminalIsTouched) {
    std::string id = create_terminal();
    // An unsigned 16-bit integer ends at 65535. The row count is valid, so the error must name the
    // columns.
    auto resized = call("resize_terminal", {{"id", id}, {"cols", 70000}, {"rows", 10}});
    ASSERT_FALSE(resized.has_value());
    EXPECT_EQ(resized.error(),
              "invalid args `cols` for command `resize_terminal`: expected an unsigned 16-bit "
              "integer, got 70000");
    // stty prints rows before columns, so this is the size the terminal was created with, 80
    // columns by 24 rows. The valid 10 rows of the refused call were not applied either.
    EXPECT_NE(run(id, "echo SIZE=$(stty size)").find("SIZE=24 80"), std::string::npos);

    // The right id inside an array is still the wrong type: it must not be unwrapped and acted on.
    auto closed = call("close_terminal", {{"id", json::array({id})}});
    ASSERT_FALSE(closed.has_value());
    EXPECT_EQ(terminal_count(), 1u);
}

TEST_F(DispatcherTest, TerminalCommandsCreateFeedResizeAndCloseARealShell) {
    std::string id = create_terminal();
    // 36 characters is the length of a UUID in its text form.
    EXPECT_EQ(id.size(), 36u);

    auto resized = call("resize_terminal", {{"id", id}, {"cols", 100}, {"rows", 30}});
    ASSERT_TRUE(resized.has_value()) << resized.error();
    EXPECT_EQ(*resized, ordered_json(nullptr));
    // Asked of the shell rather than of the manager, so the new size must have reached the
    // terminal device. Rows come first: 100 columns and 30 rows read as 30 100.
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
    // Writing to a closed terminal or resizing it is an error, unlike closing it once more.
    for (const auto& [command, args] : calls) {
        auto result = call(command, args);
        ASSERT_FALSE(result.has_value()) << command;
        EXPECT_EQ(result.error(), "Terminal not found") << command;
    }
    // Closing is idempotent: an id closed before and one that was never issued both answer null,
    // so a caller may close twice without handling an error.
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
    // A null directory, an absent one and one that does not exist all fall back to the home
    // directory without an error. A leading tilde is expanded by the command, as no shell sees the
    // argument.
    const Case cases[] = {
        {{{"cwd", home + "/work"}}, home + "/work"},
        {{{"cwd", "~/work"}}, home + "/work"},
        {{{"cwd", nullptr}}, home},
        {json::object(), home},
        {{{"cwd", home + "/missing"}}, home},
    };
    for (const auto& [args, directory] : cases) {
        std::string id = create_terminal(args, "create_terminal_in");
        // The carriage return closes the match. Without it, a shell in home/work would also
        // satisfy the case that expects home, since the one path begins with the other.
        EXPECT_NE(run(id, "echo \"PWD=$(pwd)\"").find("PWD=" + directory + "\r"), std::string::npos)
            << args.dump();
    }
}

// Guards against a poisoned registry: an exception inside the lock used to make every later
// terminal command fail until the app was restarted.
TEST_F(DispatcherTest, AnExceptionInsideTheLockLeavesEveryTerminalCommandWorking) {
    std::string before = create_terminal();
    std::string made_inside;
    // The return type is spelled out because the lambda never returns. Its exception must come
    // back as an error value, not travel on to the caller.
    auto failed = state.with_ptys([&](PtyManager& ptys) -> int {
        // The id is stored before the throw, so the test can check that this terminal outlives the
        // failure.
        made_inside = ptys.create_in(80, 24, std::nullopt).value_or("");
        throw std::runtime_error("injected failure");
    });
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), "internal error: injected failure");

    // What happened before the failure stands, and every command still works.
    ASSERT_FALSE(made_inside.empty());
    EXPECT_EQ(terminal_count(), 2u);
    std::string after = create_terminal();
    // The terminals made before, during and after the failure are treated alike, since the failure
    // must not harm any of them.
    for (const std::string& id : {before, made_inside, after}) {
        EXPECT_NE(run(id, "echo alive-$((2+3))").find("alive-5"), std::string::npos) << id;
        auto resized = call("resize_terminal", {{"id", id}, {"cols", 90}, {"rows", 20}});
        EXPECT_TRUE(resized.has_value()) << (resized ? "" : resized.error());
    }
    auto listed = call("list_terminals");
    ASSERT_TRUE(listed.has_value()) << listed.error();
    EXPECT_EQ(listed->size(), 3u);
    for (const std::string& id : {before, made_inside, after}) {
        EXPECT_TRUE(call("close_terminal", {{"id", id}}).has_value());
    }
    EXPECT_EQ(terminal_count(), 0u);
}

TEST_F(DispatcherTest, ListTerminalsAnswersEachLiveTerminalWithItsDirectoryAndShell) {
    std::filesystem::create_directory(setup.home.path() / "src");
    // The directory is resolved first, because the listing is compared with it as text and a
    // symbolic link in the temporary path would make the two differ.
    const std::string home = std::filesystem::canonical(setup.home.path()).string();
    std::string first = create_terminal();
    std::string second = create_terminal({{"cwd", home + "/src"}}, "create_terminal_in");
    std::string closed = create_terminal();
    ASSERT_TRUE(call("close_terminal", {{"id", closed}}).has_value());
    // run() returns after the marker has been printed, so the shell has changed its directory
    // before the listing is taken. The listing must show /tmp, not the directory the terminal
    // started in.
    run(first, "cd /tmp");

    auto listed = call("list_terminals");
    ASSERT_TRUE(listed.has_value()) << listed.error();
    // Keyed by id, so the test does not depend on the order in which terminals are listed.
    std::map<std::string, ordered_json> by_id;
    for (const auto& entry : *listed) {
        std::vector<std::string> keys;
        // ordered_json keeps keys in the order of insertion, so comparing the vectors checks the
        // order as well as the names.
        for (const auto& item : entry.items()) keys.push_back(item.key());
        EXPECT_EQ(keys, (std::vector<std::string>{"id", "cwd", "shell"}));
        by_id[entry["id"].get<std::string>()] = entry;
    }
    // Three terminals were created and one was closed, which must be gone from the listing.
    ASSERT_EQ(by_id.size(), 2u);
    EXPECT_EQ(by_id[first]["cwd"], "/tmp");
    EXPECT_EQ(by_id[second]["cwd"], home + "/src");
    EXPECT_EQ(by_id[first]["shell"], "bash");
    EXPECT_EQ(by_id[second]["shell"], "bash");
}

TEST_F(DispatcherTest, ListTerminalsAnswersAnEmptyListWithoutTerminals) {
    // Null in place of an argument object is accepted by a command that needs no arguments.
    auto listed = call("list_terminals", nullptr);
    ASSERT_TRUE(listed.has_value()) << listed.error();
    EXPECT_EQ(*listed, ordered_json::array());
}

TEST_F(DispatcherTest, SetDockBadgeHandsTheCountToTheBadgeAndAnswersNull) {
    // Includes both ends of the unsigned 32-bit range: the largest value must not be cut or turned
    // negative on its way through JSON.
    for (uint32_t count : {3u, 0u, 4294967295u}) {
        auto result = call("set_dock_badge", {{"count", count}});
        ASSERT_TRUE(result.has_value()) << result.error();
        EXPECT_EQ(*result, ordered_json(nullptr));
    }
    EXPECT_EQ(badge.counts(), (std::vector<uint32_t>{3, 0, 4294967295u}));
}

TEST_F(DispatcherTest, ShowNotificationHandsTheNoticeOnWithItsTextMadePlain) {
    const std::string tab = "9b2f6a4e-2c1d-4e8b-9a7f-3d5c6b7a8e9f";
    auto result = call("show_notification", {{"window", "overflow"},
                                             {"tab", tab},
                                             {"title", "build\n<b>box</b>"},
                                             {"body", "Continue? [y/N] \x1b]9;<i>x</i>\x07"}});
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(*result, ordered_json(nullptr));
    const auto shown = notifier.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].window, "overflow");
    EXPECT_EQ(shown[0].tab, tab);
    // The newline becomes a space and angle brackets become the single quotation marks U+2039 and
    // U+203A, so no tag is left. In the body the escape and bell characters vanish while the
    // printable rest of the sequence, ]9;, stays.
    EXPECT_EQ(shown[0].title, "build \u2039b\u203Abox\u2039/b\u203A");
    EXPECT_EQ(shown[0].body, "Continue? [y/N] ]9;\u2039i\u203Ax\u2039/i\u203A");

    // Withdrawing names the tab alone, without the window that showed the notice.
    auto withdrawn = call("withdraw_notification", {{"tab", tab}});
    ASSERT_TRUE(withdrawn.has_value()) << withdrawn.error();
    EXPECT_EQ(notifier.withdrawn(), (std::vector<std::string>{tab}));
}

// Guards against a malformed call reaching the desktop: every one is answered with an error
// that names the argument, and nothing is shown or withdrawn.
TEST_F(DispatcherTest, NotificationCommandsRefuseBadArgumentsBeforeTheNotifierSeesThem) {
    // Valid as it stands, so each show_notification case below breaks one key and the error can
    // have no other cause.
    const json good = {{"window", "main"}, {"tab", "t1"}, {"title", "T"}, {"body", "B"}};
    struct Rejected {
        std::string command;
        json args;
        std::string error;
    };
    // Works on a copy, as does the helper below, so one case cannot leak into the next.
    auto with = [&](const char* key, json value) {
        json args = good;
        args[key] = std::move(value);
        return args;
    };
    auto without = [&](const char* key) {
        json args = good;
        args.erase(key);
        return args;
    };
    const Rejected cases[] = {
        {"show_notification", without("window"),
         "missing required key `window` for command `show_notification`"},
        {"show_notification", without("body"),
         "missing required key `body` for command `show_notification`"},
        {"show_notification", with("title", nullptr),
         "invalid args `title` for command `show_notification`: expected a string"},
        {"show_notification", with("tab", 7),
         "invalid args `tab` for command `show_notification`: expected a string"},
        {"show_notification", with("tab", ""),
         "invalid args `tab` for command `show_notification`: expected a tab id"},
        {"show_notification", with("window", "main window"),
         "invalid args `window` for command `show_notification`: expected a window label"},
        {"withdraw_notification", json::object(),
         "missing required key `tab` for command `withdraw_notification`"},
        {"withdraw_notification",
         {{"tab", "x/y"}},
         "invalid args `tab` for command `withdraw_notification`: expected a tab id"},
    };
    for (const auto& c : cases) {
        auto result = call(c.command, c.args);
        ASSERT_FALSE(result.has_value()) << c.args.dump();
        // Compared as a prefix, so a message may add detail after the part given in the table.
        EXPECT_TRUE(result.error().starts_with(c.error)) << result.error();
    }
    // Checked after the whole table: one call that slipped through in any row would leave its
    // trace here.
    EXPECT_TRUE(notifier.shown().empty());
    EXPECT_TRUE(notifier.withdrawn().empty());
}

TEST_F(DispatcherTest, NotificationCommandsAnswerTheNotifiersRefusalAsTheirError) {
    // The arguments below are valid, the empty body included, so both calls get as far as the
    // notifier and its text must come back unchanged.
    notifier.refuse_with("desktop notifications need a session bus, and there is none");
    for (const auto& [command, args] :
         {std::pair<std::string, json>{
              "show_notification",
              {{"window", "main"}, {"tab", "t1"}, {"title", "T"}, {"body", ""}}},
          std::pair<std::string, json>{"withdraw_notification", {{"tab", "t1"}}}}) {
        auto result = call(command, args);
        ASSERT_FALSE(result.has_value()) << command;
        EXPECT_EQ(result.error(), "desktop notifications need a session bus, and there is none");
    }
}

TEST_F(DispatcherTest, StatFileAnswersItsRecordWithKeysInOrderOrTheSystemError) {
    std::ofstream(setup.home.path() / "Report.PDF") << "12345";
    // The path takes a detour through /./ to show that the answer holds the resolved path. The
    // name keeps its capitals while the extension is lowered to pdf.
    auto result = call("stat_file", {{"path", setup.home.str() + "/./Report.PDF"}});
    ASSERT_TRUE(result.has_value()) << result.error();
    std::string resolved = std::filesystem::canonical(setup.home.path() / "Report.PDF").string();
    // The whole text is compared because it also fixes the order of the keys. The five characters
    // written above give size_bytes 5.
    EXPECT_EQ(result->dump(), R"({"name":"Report.PDF","path":")" + resolved +
                                  R"(","size_bytes":5,"extension":"pdf"})");

    auto missing = call("stat_file", {{"path", setup.home.str() + "/missing.txt"}});
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

TEST_F(DispatcherTest, ReadShellHistoryAnswersEntriesWithKeysInOrder) {
    // Plain lines carry no time, so their timestamp is 0. The query S matches regardless of case:
    // ls and git status contain an s, make does not. The later line comes first in the answer.
    std::ofstream(setup.home.path() / ".bash_history") << "ls\ngit status\nmake\n";
    auto result = call("read_shell_history", {{"query", "S"}, {"limit", 5}});
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->dump(),
              R"([{"command":"git status","timestamp":0},{"command":"ls","timestamp":0}])");
}

TEST_F(DispatcherTest, GetGitBranchAnswersNullOutsideARepository) {
    // The tilde stands for the temporary home, which holds no repository. That is an ordinary
    // answer, null, and not an error.
    auto result = call("get_git_branch", {{"path", "~"}});
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(*result, ordered_json(nullptr));
}

TEST_F(DispatcherTest, OpenUrlRefusesAnAddressThatIsNotHttp) {
    // The wording of the refusal is left open: the test asks for an error with some text in it.
    auto result = call("open_url", {{"url", "file:///etc/passwd"}});
    ASSERT_FALSE(result.has_value());
    EXPECT_FALSE(result.error().empty());
}

TEST_F(DispatcherTest, ScanProcessesFindsAChildOfATerminalAndKillProcessStopsIt) {
    std::string id = create_terminal();
    // Written directly and not through run(), which would wait for its marker until the sleep is
    // over.
    ASSERT_TRUE(call("write_terminal", {{"id", id}, {"data", "sleep 300\n"}}).has_value());

    ordered_json found;
    auto scan = [&] {
        auto result = call("scan_processes");
        ASSERT_TRUE(result.has_value()) << result.error();
        // Cleared on each scan, so the same lambda serves both waits: first for the process to
        // appear, then for it to be gone.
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
                                              "ports", "uptime_secs", "pgid"}));
    // The process is tied to its terminal by the id that create_terminal answered.
    EXPECT_EQ(found["source_tab_id"], id);
    EXPECT_EQ(found["full_command"], "sleep 300");
    EXPECT_EQ(found["ports"], ordered_json::array());

    // The pid is passed on just as the scan gave it. Having been listed under a terminal is what
    // makes it acceptable.
    auto killed = call("kill_process", {{"pid", found["pid"]}, {"force", true}});
    ASSERT_TRUE(killed.has_value()) << killed.error();
    EXPECT_EQ(*killed, ordered_json(nullptr));
    EXPECT_TRUE(keep_trying(
        scan, [&] { return found.is_null(); }, 100ms));
}

// Guards against kill_process stopping any process of the user's: only what the process monitor
// listed under the app's terminals, and is still there, may be stopped.
TEST_F(DispatcherTest, KillProcessRefusesEveryPidThatTheScanDidNotFindUnderATerminal) {
    // posix_spawnp takes pointers to writable characters, so the arguments are arrays and not
    // string literals.
    char arg0[] = "sleep";
    char arg1[] = "300";
    char* argv[] = {arg0, arg1, nullptr};
    pid_t outsider = -1;
    // Runs the same program as the terminal's child but is started by the test itself, so a check
    // by program name could not tell the two apart.
    ASSERT_EQ(posix_spawnp(&outsider, "sleep", nullptr, nullptr, argv, environ), 0);

    std::string id = create_terminal();
    ASSERT_TRUE(call("write_terminal", {{"id", id}, {"data", "sleep 300\n"}}).has_value());
    ordered_json found;
    // Waiting until the terminal's own sleep is listed makes sure that the process monitor has a
    // filled list when the refusals are tried.
    ASSERT_TRUE(keep_trying(
        [&] {
            auto result = call("scan_processes");
            ASSERT_TRUE(result.has_value()) << result.error();
            for (const auto& entry : *result) {
                if (entry["command"] == "sleep") found = entry;
            }
        },
        [&] { return !found.is_null(); }, 200ms));
    const auto shell = state.with_ptys([](PtyManager& ptys) { return ptys.child_pids(); });
    ASSERT_TRUE(shell.has_value());

    // Besides the outsider, these are values with a special meaning or a high cost: to kill(), 0
    // means the caller's own process group and 4294967295, read as a signed pid, is -1, which
    // means every process it may signal. Pid 1, the test itself and the terminal's own shell are
    // refused too.
    const uint32_t refused[] = {
        static_cast<uint32_t>(outsider), 0u,         1u, static_cast<uint32_t>(getpid()),
        shell->front().second,           4294967295u};
    for (uint32_t pid : refused) {
        auto result = call("kill_process", {{"pid", pid}, {"force", true}});
        ASSERT_FALSE(result.has_value()) << pid;
        EXPECT_EQ(result.error(),
                  "kill_process accepts only processes started from a terminal of this app")
            << pid;
    }
    EXPECT_EQ(::kill(outsider, 0), 0) << "the outsider was stopped";

    // Listed once, but its terminal is gone since: checked again at the time of the kill.
    ASSERT_TRUE(call("close_terminal", {{"id", id}}).has_value());
    // Uses the pid from the earlier scan without scanning again, so an entry in the old list must
    // not be enough.
    auto late = call("kill_process", {{"pid", found["pid"]}, {"force", true}});
    ASSERT_FALSE(late.has_value());
    EXPECT_EQ(late.error(),
              "kill_process accepts only processes started from a terminal of this app");

    ::kill(outsider, SIGKILL);
    // Collects the exit status, since an ended child stays in the process table until its parent
    // has waited for it.
    waitpid(outsider, nullptr, 0);
}

// Guards the pill and the composer's choice: the program in front, whether it waits for typed
// input, and null once the shell is back in front.
TEST_F(DispatcherTest, NamesTheProgramInFrontOfATerminalAndWhetherItReadsIt) {
    std::string id = create_terminal();
    // Waits for a first command to finish, so that the shell has started up and is no longer busy
    // with its startup files.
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
    // sleep never reads its input, while cat without arguments reads the terminal, so the pair
    // covers both values of the flag.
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
            // The name comes with exec a moment before the arguments do: both are waited for.
            [&] {
                // The type is checked first: an error is kept as a JSON string and null means the
                // shell is in front, and neither has these keys.
                return seen.is_object() && seen["name"] == c.name &&
                       seen["command_line"] == c.command_line &&
                       seen["reading_terminal"] == c.reading;
            }))
            << c.line << ": " << seen.dump();
        EXPECT_GT(seen["pid"].get<int>(), 0);
        // Ctrl+C ends it; the shell is in front again.
        ASSERT_TRUE(call("write_terminal", {{"id", id}, {"data", "\x03"}}));
        // An error is turned into a string, so a failed call cannot pass for the null that is
        // waited for.
        EXPECT_TRUE(keep_trying([&] { seen = front().value_or(ordered_json("error")); },
                                [&] { return seen.is_null(); }))
            << c.line << ": " << seen.dump();
    }

    auto unknown = call("get_foreground_process", {{"id", "no-such-terminal"}});
    ASSERT_FALSE(unknown.has_value());
    EXPECT_EQ(unknown.error(), "Terminal not found");
}

// Guards where the composer sends: whoever is in front (the shell's own `read` and its
// continuation prompt included) waits for typed input, and whether the terminal echoes it.
TEST_F(DispatcherTest, TellsWhetherTheTerminalWaitsForInputAndWhetherItEchoes) {
    std::string id = create_terminal();
    run(id, "true");
    auto input = [&] { return call("get_terminal_input", {{"id", id}}); };
    // The shell's line editor at its prompt.
    const ordered_json at_prompt{{"reading", true}, {"echo", false}, {"canonical", false}};
    ordered_json seen;
    // Polled because the marker of run() is printed before the shell has drawn its prompt again.
    // The line editor takes keys one by one and draws them itself, hence no canonical mode and no
    // echo.
    EXPECT_TRUE(keep_trying([&] { seen = input().value_or(ordered_json("error")); },
                            [&] { return seen == at_prompt; }))
        << seen.dump();

    struct Case {
        const char* line;
        bool reading;
        bool echo;
        bool canonical;
    };
    // The flags follow the terminal's modes: a silent read turns off echo but keeps line mode, and
    // raw mode turns off both. Raw mode also disables the interrupt key, so the last program ends
    // by itself after its two seconds. The wait for the prompt below covers that time.
    const Case cases[] = {
        {"sleep 5", false, true, true},
        {"read -t 10 -p 'Your name: ' a", true, true, true},
        {"read -s -p 'Password: ' b", true, false, true},
        {"python3 -c 'import getpass; getpass.getpass()'", true, false, true},
        // A line read on a thread of its own waits as well; keys read raw on one do not tell.
        {"python3 -c 'import sys, threading, time; threading.Thread(target=sys.stdin.readline, "
         "daemon=True).start(); time.sleep(10)'",
         true, true, true},
        {"python3 -c 'import sys, threading, time, tty; tty.setraw(0); "
         "threading.Thread(target=lambda: sys.stdin.read(1), daemon=True).start(); time.sleep(2)'",
         false, false, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(call("write_terminal", {{"id", id}, {"data", std::string(c.line) + "\n"}}));
        EXPECT_TRUE(keep_trying(
            [&] {
                auto answer = input();
                seen = answer ? *answer : ordered_json(answer.error());
            },
            [&] {
                return seen == ordered_json{{"reading", c.reading},
                                            {"echo", c.echo},
                                            {"canonical", c.canonical}};
            }))
            << c.line << ": " << seen.dump();
        // Ctrl+C ends it. The interrupt flushes typed-ahead input, so the next line waits
        // until the shell's line editor is back.
        ASSERT_TRUE(call("write_terminal", {{"id", id}, {"data", "\x03"}}));
        EXPECT_TRUE(keep_trying([&] { seen = input().value_or(ordered_json("error")); },
                                [&] { return seen == at_prompt; }))
            << c.line << ": " << seen.dump();
    }
    // Its continuation prompt reads as its prompt does.
    ASSERT_TRUE(call("write_terminal", {{"id", id}, {"data", "echo \"unclosed\n"}}));
    // The open quote makes the shell ask for another line, so the command is not run, and the
    // three flags must equal those of the normal prompt.
    EXPECT_TRUE(keep_trying([&] { seen = input().value_or(ordered_json("error")); },
                            [&] { return seen == at_prompt; }));

    auto unknown = call("get_terminal_input", {{"id", "no-such-terminal"}});
    ASSERT_FALSE(unknown.has_value());
    EXPECT_EQ(unknown.error(), "Terminal not found");
}

TEST_F(DispatcherTest, AcknowledgesOutputOfKnownTerminalsOnly) {
    std::string id = create_terminal();
    // No output has been read by the test at this point: the id has to be known, and the
    // acknowledgement itself answers null.
    auto acked = call("ack_output", {{"id", id}, {"bytes", 4096}});
    ASSERT_TRUE(acked.has_value()) << acked.error();
    EXPECT_EQ(*acked, ordered_json(nullptr));
    auto unknown = call("ack_output", {{"id", "no-such-terminal"}, {"bytes", 1}});
    ASSERT_FALSE(unknown.has_value());
    EXPECT_EQ(unknown.error(), "Terminal not found");
}

TEST(DispatcherLanes, TerminalCommandsShareOneLaneAndServicesAnother) {
    for (const CommandSpec& command : kCommands) {
        // The rule is the suffix _terminal plus three names that lack it. get_terminal_input ends
        // differently and so belongs to the services. Since the loop covers the whole command
        // table, a new terminal command without the suffix has to be added here.
        bool terminal = command.name.ends_with("_terminal") ||
                        command.name == "create_terminal_in" || command.name == "ack_output" ||
                        command.name == "list_terminals";
        EXPECT_EQ(Dispatcher::lane_of(command.name),
                  terminal ? CommandLane::terminal : CommandLane::service)
            << command.name;
    }
    // Names are matched with their case, and an unknown one has no lane at all.
    EXPECT_EQ(Dispatcher::lane_of("Create_terminal"), std::nullopt);
}

}  // namespace
}  // namespace pimlet

namespace pimlet {
namespace {

TEST(WorktreeCommands, AnswerTheirRecordsWithKeysInOrder) {
    testing::TempDir home;
    // The environment is set before the repository is created, so its git calls see it too. Home
    // and data directory lie in the temporary directory and the system configuration is left out,
    // which keeps the machine's own git settings away. The identity is passed in separately
    // because a commit needs one.
    testing::ScopedEnv home_env{"HOME", home.str()};
    testing::ScopedEnv data_env{"XDG_DATA_HOME", home.str() + "/data"};
    testing::ScopedEnv no_system{"GIT_CONFIG_NOSYSTEM", "1"};
    testing::ScopedEnv identity{"GIT_CONFIG_PARAMETERS",
                                "'user.name'='Test' 'user.email'='test@example.com'"};
    testing::GitRepository repository(home.path() / "repo");
    AppState state;
    testing::RecordingBadge badge;
    testing::RecordingNotifier notifier;
    Dispatcher dispatcher{CommandContext{state, badge, notifier}};

    // The steps below build on one another: create, change, commit, merge and remove act on the
    // same worktree, so their order matters.
    auto created = dispatcher.dispatch("create_worktree", {{"repo", "~/repo"}, {"name", "w"}});
    ASSERT_TRUE(created.has_value()) << created.error();
    const std::string path = created->at("path").get<std::string>();
    // The repository was given as ~/repo but is answered as its resolved path, and the branch is
    // the name w behind the prefix pimlet/.
    EXPECT_EQ(created->dump(),
              R"({"path":")" + path + R"(","branch":"pimlet/w","base":"main","repo":")" +
                  std::filesystem::canonical(repository.directory()).string() + R"("})");
    std::ofstream(path + "/notes.txt") << "a\nb\n";

    auto status = dispatcher.dispatch("worktree_status", {{"path", path}});
    ASSERT_TRUE(status.has_value()) << status.error();
    // The file is new and not yet added, so its two lines count as added while the branch is still
    // 0 commits ahead.
    EXPECT_EQ(
        status->dump(),
        R"({"branch":"pimlet/w","base":"main","ahead":0,"behind":0,"files":[)"
        R"({"path":"notes.txt","status":"untracked","added":2,"removed":0,"binary":false}]})");
    auto diff = dispatcher.dispatch("worktree_diff", {{"path", path}, {"file", "notes.txt"}});
    ASSERT_TRUE(diff.has_value()) << diff.error();
    EXPECT_EQ(diff->at("truncated"), false);
    auto committed = dispatcher.dispatch("commit_worktree", {{"path", path}, {"message", "w"}});
    ASSERT_TRUE(committed.has_value()) << committed.error();
    // 40 hexadecimal digits are a full SHA-1 commit id, not a shortened one.
    EXPECT_EQ(committed->at("commit").get<std::string>().size(), 40u);
    auto merged = dispatcher.dispatch("merge_worktree", {{"path", path}});
    ASSERT_TRUE(merged.has_value()) << merged.error();
    // The one commit made above is what the base branch receives.
    EXPECT_EQ(merged->dump(), R"({"base":"main","commits":1})");
    // Removal goes through without force, as the change has been committed and merged by now.
    auto removed = dispatcher.dispatch("remove_worktree", {{"path", path}, {"force", false}});
    ASSERT_TRUE(removed.has_value()) << removed.error();
    EXPECT_TRUE(removed->is_null());
    EXPECT_EQ(Dispatcher::lane_of("merge_worktree"), CommandLane::service);
}

}  // namespace
}  // namespace pimlet
