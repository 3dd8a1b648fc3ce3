/*
 * Feeds ps text to parse_ps_table and checks the rows it returns. A captured output covers
 * ordinary lines, and a table of single lines under a fixed header covers number limits, odd white
 * space, invalid UTF-8 and missing fields. A line that does not fit gives no row, and its
 * neighbours are still read.
 */
#include <gtest/gtest.h>

#include "process_test_support.h"
#include "services/ps_table.h"

namespace pimlet {
namespace {

using testing::fixture;

constexpr std::string_view kHeader = "  PID  PPID  PGID     ELAPSED COMMAND\n";

TEST(PsTable, ReadsRealPsOutputOfATerminalLikeTree) {
    std::vector<ProcessRow> rows = parse_ps_table(fixture("ps_terminal_tree.txt"));

    ASSERT_EQ(rows.size(), 10u);
    // The fields stand as elapsed seconds, pid, parent, group and command line, whereas ps prints
    // the time fourth. This is pid 2 with parent 0 and group 0, 543 seconds old.
    EXPECT_EQ(rows[0], (ProcessRow{543, 2, 0, 0, "[kthreadd]"}));
    EXPECT_EQ(rows[3], (ProcessRow{3, 4488, 4486, 4486,
                                   "/root/.pyenv/versions/3.11.7/bin/python3 -m http.server 0 "
                                   "--bind 0.0.0.0"}));
    EXPECT_EQ(rows[8], (ProcessRow{2, 4493, 4490, 4486,
                                   "/root/.pyenv/versions/3.11.7/bin/python3 -m http.server 0 "
                                   "--bind ::"}));
    // The capture contains the ps run itself. The parser keeps it; leaving out ps and lsof is up
    // to find_terminal_processes.
    EXPECT_EQ(rows[9], (ProcessRow{0, 4629, 4482, 4629, "ps -eo pid,ppid,pgid,etime,command"}));
}

TEST(PsTable, JoinsTheWordsOfACommandLineWithSingleSpaces) {
    // The real line shows an argv[0] of "worker   --name  spaced".
    std::vector<ProcessRow> rows = parse_ps_table(fixture("ps_terminal_tree.txt"));
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[6].command_line, "worker --name spaced 600");
}

TEST(PsTable, OutputWithOnlyTheHeaderHasNoRows) {
    EXPECT_TRUE(parse_ps_table(kHeader).empty());
    EXPECT_TRUE(parse_ps_table("").empty());
}

TEST(PsTable, KeepsLinesThatFitAndSkipsEachLineThatDoesNot) {
    struct Case {
        std::string_view line;
        std::optional<ProcessRow> row;
    };
    // A day count adds 86400 seconds, so 1-00:00:01 is 86401. Pid, parent and group must fit 32
    // bits: 4294967295 passes and 4294967296 drops the line. One leading plus is allowed, but not
    // two, a minus or 0x. In "10 1 00:05 sleep" the time slides into the group's place, where it
    // is not a number. The byte \xff is not valid UTF-8 and becomes U+FFFD.
    const Case cases[] = {
        {"  10     1    10       00:05 sleep 30", ProcessRow{5, 10, 1, 10, "sleep 30"}},
        {"10 1 7 00:05 sleep 30\r", ProcessRow{5, 10, 1, 7, "sleep 30"}},
        {"\t10\t1\t10\t1-00:00:01\tvim   notes.txt  ",
         ProcessRow{86401, 10, 1, 10, "vim notes.txt"}},
        {"+10 +1 +10 00:05 sleep", ProcessRow{5, 10, 1, 10, "sleep"}},
        {"4294967295 0 0 00:05 top", ProcessRow{5, 4294967295u, 0, 0, "top"}},
        // A malformed elapsed time is no reason to drop the process.
        {"10 1 10 ?? sleep", ProcessRow{0, 10, 1, 10, "sleep"}},
        // Separators are Unicode white space; other characters stay in the words.
        {"10 1 10 00:05 a\u00a0b\u3000c", ProcessRow{5, 10, 1, 10, "a b c"}},
        {"10 1 10 00:05 caf\xc3\xa9 \xff", ProcessRow{5, 10, 1, 10, "caf\u00e9 \ufffd"}},
        {"4294967296 1 10 00:05 sleep", std::nullopt},
        {"10 4294967296 10 00:05 sleep", std::nullopt},
        {"10 1 4294967296 00:05 sleep", std::nullopt},
        {"10 1 group 00:05 sleep", std::nullopt},
        {"++10 1 10 00:05 sleep", std::nullopt},
        {"-10 1 10 00:05 sleep", std::nullopt},
        {"0x10 1 10 00:05 sleep", std::nullopt},
        {"ten 1 10 00:05 sleep", std::nullopt},
        {"10 1 10 00:05", std::nullopt},
        {"10 1 00:05 sleep", std::nullopt},
        {"10 1", std::nullopt},
        {"10", std::nullopt},
        {"   ", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        std::string output = std::string(kHeader) + std::string(c.line) + "\n";
        std::vector<ProcessRow> rows = parse_ps_table(output);
        if (c.row) {
            // ASSERT, because reading rows[0] of an empty vector would be undefined behaviour.
            ASSERT_EQ(rows.size(), 1u) << "line \"" << c.line << "\"";
            EXPECT_EQ(rows[0], *c.row) << "line \"" << c.line << "\"";
        } else {
            EXPECT_TRUE(rows.empty()) << "line \"" << c.line << "\"";
        }
    }
}

TEST(PsTable, SkippingABadLineKeepsTheLinesAroundIt) {
    // The \r of a CRLF line end must not stay in the command, and the last line counts although no
    // newline ends it.
    std::string output = std::string(kHeader) +
                         "1 0 1 00:09 init\r\n"
                         "garbage\r\n"
                         "2 1 2 00:08 bash";
    std::vector<ProcessRow> rows = parse_ps_table(output);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].command_line, "init");
    EXPECT_EQ(rows[1], (ProcessRow{8, 2, 1, 2, "bash"}));
}

}  // namespace
}  // namespace pimlet
