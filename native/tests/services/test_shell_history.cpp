/*
 * Checks shell history reading from the smallest step outwards: one zsh line, then the whole text
 * of a file with a query and a limit, then the reader that picks a file under HOME. The first two
 * levels need no file system, as they take text directly. Tests of the last level write history
 * files into a temporary HOME first, because the reader takes no path and finds them through that
 * variable. Results are compared as ordered pairs of command and time, so a wrong order fails like
 * a wrong command.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "services/history_line.h"
#include "services/history_search.h"
#include "services/process_test_support.h"
#include "services/shell_history.h"

namespace pimlet {
namespace {

using testing::ScopedEnv;
using testing::TempDir;
using testing::write_file;

using Entries = std::vector<std::pair<std::string, int64_t>>;

// Turns entries into plain pairs, which have the equality and printing that EXPECT_EQ needs, and
// keeps their order so that one comparison also checks the sorting.
Entries as_pairs(const std::vector<HistoryEntry>& entries) {
    Entries pairs;
    for (const auto& entry : entries) pairs.emplace_back(entry.command, entry.timestamp);
    return pairs;
}

struct LineCase {
    const char* line;
    std::optional<std::pair<std::string, int64_t>> expected;  // nothing: the line is skipped
};

TEST(ParseZshHistoryLine, SplitsStartTimeAndCommandOrSkipsLinesWithoutCommand) {
    // The command starts after the first semicolon, so ": 170:0;a; b" gives "a; b" at 170. The
    // time is the text between ": " and the next colon or semicolon. If that is not wholly a
    // number that fits int64_t, the time becomes 0 and the command is kept: "12a" gives 0, and so
    // does 9223372036854775808, one above the largest value. One plus sign is accepted, so "+42"
    // is 42, but "+-5" is 0. Without the exact start ": " the line is a plain command with time 0.
    const LineCase cases[] = {
        {": 170:0;git status", {{"git status", 170}}},
        {": 170:0", std::nullopt},
        {": ", std::nullopt},
        {"echo hi", {{"echo hi", 0}}},
        {":", {{":", 0}}},
        {" : 170:0;ls", {{" : 170:0;ls", 0}}},
        {": x:0;make", {{"make", 0}}},
        {": 170;ls", {{"ls", 170}}},
        {": ;ls", {{"ls", 0}}},
        {": :0;ls", {{"ls", 0}}},
        {":  170:0;ls", {{"ls", 0}}},
        {": +42:0;ls", {{"ls", 42}}},
        {": -5:0;ls", {{"ls", -5}}},
        {": +-5:0;ls", {{"ls", 0}}},
        {": -:0;ls", {{"ls", 0}}},
        {": 12a:0;ls", {{"ls", 0}}},
        {": 9223372036854775807:0;ls", {{"ls", 9223372036854775807}}},
        {": 9223372036854775808:0;ls", {{"ls", 0}}},
        {": -9223372036854775808:0;ls", {{"ls", INT64_MIN}}},
        {": 170:0;a; b", {{"a; b", 170}}},
        {": 170:0;  spaced  ", {{"  spaced  ", 170}}},
        {": 170:0;", {{"", 170}}},
    };
    for (const auto& c : cases) {
        auto parsed = parse_zsh_history_line(c.line);
        // This has to end the test on a mismatch, since the lines below read both optionals and
        // one of them would be empty.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.line;
        // Both sides are empty here, so the skipped line has nothing more to compare.
        if (!parsed) continue;
        EXPECT_EQ(parsed->command, c.expected->first) << c.line;
        EXPECT_EQ(parsed->timestamp(), c.expected->second) << c.line;
    }
}

struct SearchCase {
    const char* name;
    // Raw bytes of a whole history file, which may hold invalid UTF-8 or lack a last line feed.
    std::string contents;
    HistoryFormat format;
    std::string query;
    // Counts entries in the answer, not lines read; 0 gives an empty answer.
    uint64_t limit;
    Entries expected;
};

// Repeats are merged before the limit counts. With a at 1, b at 2, 3 and 4, and a limit of 2, the
// answer is b at 4 and a at 1, not b twice. A merged command takes its newest time and place: make
// at 1, 3 and 5 comes first with 5, ahead of pwd at 4 and ls at 2. Commands are trimmed before
// they are compared, but "Make" and "make" stay apart although the query ignores case.
TEST(SearchHistory, AnswersTheNewestDistinctMatchingCommands) {
    const auto zsh = HistoryFormat::zsh_extended;
    const auto bash = HistoryFormat::bash;
    // Several cases probe the edges of lower-casing. "@" and "[" stand directly before "A" and
    // after "Z", and adding 32 to them gives the backtick and "{", so a range that is one too wide
    // would make those queries match. The bytes E2 84 AA are the Kelvin sign, whose lower case is
    // a plain "k"; a search that compares an ASCII query with raw bytes would miss it. EF BF BD is
    // the replacement character, and the two bad bytes 83 and A1 become one each.
    const SearchCase cases[] = {
        {"limit zero gives nothing", ": 1:0;ls\n", zsh, "", 0, {}},
        {"newest first",
         ": 1:0;one\n: 2:0;two\n: 3:0;three\n",
         zsh,
         "",
         50,
         {{"three", 3}, {"two", 2}, {"one", 1}}},
        {"the limit keeps the newest",
         ": 1:0;one\n: 2:0;two\n: 3:0;three\n",
         zsh,
         "",
         2,
         {{"three", 3}, {"two", 2}}},
        {"white space around the command goes",
         ": 170:0;   git status  \n",
         zsh,
         "",
         50,
         {{"git status", 170}}},
        {"a line without semicolon is skipped, a plain line kept",
         "echo hi\n: 170:0\n",
         zsh,
         "",
         50,
         {{"echo hi", 0}}},
        {"a repeated command once, with its newest time, at its newest place",
         ": 1:0;make\n: 2:0;ls\n: 3:0;make\n: 4:0;pwd\n: 5:0;make\n",
         zsh,
         "",
         50,
         {{"make", 5}, {"pwd", 4}, {"ls", 2}}},
        {"repeats compare after trimming", ": 1:0;ls\n: 2:0;  ls \n", zsh, "", 50, {{"ls", 2}}},
        {"repeats compare with case",
         ": 1:0;Make\n: 2:0;make\n",
         zsh,
         "",
         50,
         {{"make", 2}, {"Make", 1}}},
        {"repeats do not use up the limit",
         ": 1:0;a\n: 2:0;b\n: 3:0;b\n: 4:0;b\n",
         zsh,
         "",
         2,
         {{"b", 4}, {"a", 1}}},
        {"query is case-insensitive both ways",
         ": 1:0;git push\n: 2:0;ls\n: 3:0;Git log\n",
         zsh,
         "GIT",
         50,
         {{"Git log", 3}, {"git push", 1}}},
        {"query matches the command only, not the time", ": 170:0;ls\n", zsh, "170", 50, {}},
        {"query matches anywhere in the command",
         ": 1:0;cargo build --release\n",
         zsh,
         "LEAS",
         50,
         {{"cargo build --release", 1}}},
        {"only A to Z are lower-cased in long ascii lines",
         ": 1:0;@[`{ AZ az @[`{ ~~~~~~~~\n: 2:0;@@@@@@@@@@@@@@@@\n: 3:0;[[[[[[[[[[[[[[[[\n",
         zsh,
         "@[`{ AZ AZ",
         50,
         {{"@[`{ AZ az @[`{ ~~~~~~~~", 1}}},
        {"at sign does not become a backtick", ": 1:0;@@@@@@@@@@@@@@@@\n", zsh, "`", 50, {}},
        {"bracket does not become a brace", ": 1:0;[[[[[[[[[[[[[[[[\n", zsh, "{", 50, {}},
        {"query lower-cases non-ascii letters",
         ": 1:0;echo \xC3\x89T\xC3\x89\n",
         zsh,
         "\xC3\xA9t\xC3\xA9",
         50,
         {{"echo \xC3\x89T\xC3\x89", 1}}},
        {"an ascii query finds a non-ascii letter that lower-cases to it",
         ": 1:0;echo \xE2\x84\xAA\n",
         zsh,
         "k",
         50,
         {{"echo \xE2\x84\xAA", 1}}},
        {"blank lines and blank commands are skipped",
         "\n   \n: 1:0;  \n: 2:0;ls\n\n",
         zsh,
         "",
         50,
         {{"ls", 2}}},
        {"a last line without line feed comes first",
         ": 1:0;one\n: 2:0;two",
         zsh,
         "",
         50,
         {{"two", 2}, {"one", 1}}},
        {"carriage return and line feed both go",
         ": 1:0;one\r\n: 2:0;two\r\n",
         zsh,
         "",
         50,
         {{"two", 2}, {"one", 1}}},
        {"continuation lines stay separate plain entries",
         ": 1:0;echo a \\\nb\n",
         zsh,
         "",
         50,
         {{"b", 0}, {"echo a \\", 1}}},
        {"invalid bytes become replacement characters",
         ": 1:0;echo \x83\xA1\n",
         zsh,
         "",
         50,
         {{"echo \xEF\xBF\xBD\xEF\xBF\xBD", 1}}},
        {"a query of replacement character finds invalid bytes",
         "ls\necho \xFF\n",
         bash,
         "\xEF\xBF\xBD",
         50,
         {{"echo \xEF\xBF\xBD", 0}}},
        {"a bash timestamp dates the entry after it", "#170\nls\n", bash, "", 50, {{"ls", 170}}},
        {"bash lines that look like zsh stay whole",
         ": 170:0;ls\n",
         bash,
         "",
         50,
         {{": 170:0;ls", 0}}},
        {"an empty file gives nothing", "", zsh, "", 50, {}},
    };
    for (const auto& c : cases) {
        // A mismatch is recorded with the case name and the loop goes on, so one run shows the
        // whole set of failing cases.
        EXPECT_EQ(as_pairs(search_history(c.contents, c.format, c.query, c.limit)), c.expected)
            << c.name;
    }
}

// Each test gets its own HOME holding only the history files it writes.
class ReadShellHistory : public ::testing::Test {
  protected:
    // Must stay above home_variable: members are built in this order, and HOME takes its value
    // from this folder's path. On destruction the order turns round, so the variable's guard ends
    // while the folder object still exists.
    TempDir home;
    ScopedEnv home_variable{"HOME", home.path().string()};
};

// The files are not merged: the command in the bash file must not appear once the zsh file has
// been read.
TEST_F(ReadShellHistory, ReadsTheZshFileWhenBothFilesExist) {
    write_file(home.path() / ".zsh_history", ": 170:0;git status\n");
    write_file(home.path() / ".bash_history", "bash-only\n");
    EXPECT_EQ(as_pairs(read_shell_history("", 50)), (Entries{{"git status", 170}}));
}

TEST_F(ReadShellHistory, FallsBackToTheBashFile) {
    // The "#170" line shows that the fallback also switches format, as it has to date the entry
    // rather than become one.
    write_file(home.path() / ".bash_history", "#170\nls\n");
    EXPECT_EQ(as_pairs(read_shell_history("", 50)), (Entries{{"ls", 170}}));
}

struct BashFileCase {
    const char* name;
    std::string contents;
    const char* query;
    Entries expected;
};

// bash writes "#<seconds>" before each entry while HISTTIMEFORMAT is set; they are the entries'
// start times, never entries themselves. Both files come from a real bash.
TEST_F(ReadShellHistory, ReadsTheBashFileAsBashDoes) {
    // Once a timestamp has been seen, the lines up to the next one form a single entry joined by
    // line feeds; before the first, each line is its own entry with time 0. A hash followed
    // directly by a digit makes a timestamp, so "#170x" dates the next entry 170 while "# deploy
    // notes" is a command. The twenty-digit number does not fit int64_t and counts as 0. The query
    // 17986928 is the start of the fixture's timestamps, so a search through them would find
    // something.
    const BashFileCase cases[] = {
        {"timestamps give start times; a command of several lines is one entry",
         testing::fixture("bash_history_multiline.txt"),
         "",
         {{"exit", 1798692818},
          {"history -a", 1798692817},
          {"echo \"two\nlines\"", 1798692815},
          {"echo  spaced", 1798692813},
          {"for f in a b; do\n  echo \"$f\"\ndone", 1798692810},
          {"git status", 1798692809}}},
        {"lines written before HISTTIMEFORMAT was set have no time and stay one line each",
         testing::fixture("bash_history_timestamps_added.txt"),
         "",
         {{"exit", 1798692831},
          {"history", 1798692830},
          {"for f in a b; do   echo \"$f\"; done", 1798692826},
          {"make test", 1798692825},
          {"cd ~/src", 0},
          {"ls -la", 0}}},
        {"a query never finds a timestamp",
         testing::fixture("bash_history_multiline.txt"),
         "17986928",
         {}},
        {"a line of hash and digits is a timestamp by its leading digits",
         "ls\n#170x\nmake\n",
         "",
         {{"make", 170}, {"ls", 0}}},
        {"a timestamp too large for a time is no time",
         "ls\n#99999999999999999999\nmake\n",
         "",
         {{"make", 0}, {"ls", 0}}},
        {"of two timestamps in a row the later counts", "#1\n#2\nmake\n", "", {{"make", 2}}},
        {"empty lines are skipped between a timestamp and its entry",
         "ls\n#5\n\nmake\n\n",
         "",
         {{"make", 5}, {"ls", 0}}},
        {"a comment that is not hash and digit is a command",
         "# deploy notes\n#7\nls\n",
         "",
         {{"ls", 7}, {"# deploy notes", 0}}},
        {"a last timestamp without its entry gives nothing", "#1\nls\n#2\n", "", {{"ls", 1}}},
        {"repeats are one entry with the newest time",
         "#1\nls\n#2\npwd\n#3\nls\n",
         "",
         {{"ls", 3}, {"pwd", 2}}},
        {"carriage returns before line feeds go",
         "#1\r\nls\r\n#2\r\npwd\r\n",
         "",
         {{"pwd", 2}, {"ls", 1}}},
    };
    for (const auto& c : cases) {
        // The cases share one path, so write_file has to replace the former contents; with
        // appended text, commands of earlier cases would show up.
        write_file(home.path() / ".bash_history", c.contents);
        EXPECT_EQ(as_pairs(read_shell_history(c.query, 50)), c.expected) << c.name;
    }
}

TEST_F(ReadShellHistory, FallsBackToTheBashFileWhenTheZshOneCannotBeRead) {
    // A folder of that name exists but cannot be read as a file, so a mere check for existence
    // would not be enough to choose the zsh history.
    std::filesystem::create_directory(home.path() / ".zsh_history");
    // The line looks like zsh on purpose. It comes back whole with time 0, which proves it was
    // parsed as bash.
    write_file(home.path() / ".bash_history", ": 1:0;ls\n");
    EXPECT_EQ(as_pairs(read_shell_history("", 50)), (Entries{{": 1:0;ls", 0}}));
}

TEST_F(ReadShellHistory, AnswersNothingWithoutHistoryFiles) {
    EXPECT_TRUE(read_shell_history("", 50).empty());
}

TEST_F(ReadShellHistory, ReadsTheWholeOfALargeFile) {
    std::string contents;
    for (int i = 0; i < 20000; ++i) {
        contents += ": " + std::to_string(i) + ":0;command " + std::to_string(i) + "\n";
    }
    write_file(home.path() / ".zsh_history", contents);
    // The match is the very first line of the file and the newest entry below is the very last, so
    // a read cut short at either end fails. Numbers have no leading zeros, so "command 0" occurs
    // in one line and the limit of 3 is not reached.
    EXPECT_EQ(as_pairs(read_shell_history("command 0", 3)), (Entries{{"command 0", 0}}));
    EXPECT_EQ(as_pairs(read_shell_history("", 1)), (Entries{{"command 19999", 19999}}));
}

TEST(ReadShellHistoryWithoutHome, AnswersNothingWhenHomeIsUnset) {
    TempDir home;
    // With this file present, a reader that still used the former HOME would answer "ls" instead
    // of nothing.
    write_file(home.path() / ".zsh_history", ": 1:0;ls\n");
    ScopedEnv restore_home("HOME", home.path().string());
    // Comes after the guard because the guard sets HOME itself; in the other order the variable
    // would be set during the call.
    unsetenv("HOME");
    EXPECT_TRUE(read_shell_history("", 50).empty());
}

TEST(HistoryEntryJson, HasCommandThenTimestamp) {
    // Comparing the dumped text also fixes the order of the keys, which a comparison of JSON
    // objects could miss, and shows that a negative time stays a number.
    EXPECT_EQ(to_json(HistoryEntry{"git status", -3}).dump(),
              R"({"command":"git status","timestamp":-3})");
}

}  // namespace
}  // namespace pimlet
