/*
 * decode_arguments gets a command name and a JSON value, and the tests check both parts of its
 * result: `error`, mostly compared word for word, and `arguments`, read back through typed
 * getters. Rejections are a table with one test per row, while separate tests cover the edges of
 * the ranges, optional values and the way a rejected value is shown. One test walks kCommands
 * itself, so a command added there has its first required argument checked without a new row. A
 * change to the decoder's wording means changing the texts here.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "commands/argument_decoding.h"

namespace pimlet {
namespace {

using nlohmann::json;

struct RejectedCall {
    std::string command;
    // Kept as text because the spelling decides the type the parser picks: 2 is an integer, while
    // 2.0 and 1e3 are floating-point numbers and are refused as integers.
    std::string args;  // JSON text
    std::string error;
};

// GoogleTest finds this through the namespace of RejectedCall, so it must stay beside the type.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const RejectedCall& call, std::ostream* out) {
    *out << call.command << " " << call.args;
}

class ArgumentsAreRejected : public testing::TestWithParam<RejectedCall> {};

TEST_P(ArgumentsAreRejected, WithAnErrorNamingTheArgumentAndTheCommand) {
    const RejectedCall& call = GetParam();
    DecodedArguments decoded = decode_arguments(call.command, json::parse(call.args));
    ASSERT_TRUE(decoded.error.has_value()) << call.args;
    // The whole text is compared, so a row fixes the key, the command, the expected type and the
    // way the value is shown.
    EXPECT_EQ(*decoded.error, call.error);
}

// Several rows sit just past a limit. 18446744073709551616 is 2^64, one more than 64 bits hold, so
// the parser stores it as a floating-point number and the error shows 1.8446744073709552e+19.
// 4294967296 is 2^32, one too many for `pid`, and 70000 exceeds the 65535 that `cols` can hold.
// Numbers, strings, booleans and null are shown by value, but arrays and objects only by kind.
// Arguments that are null as a whole count as an empty object, so write_terminal reports its first
// key as missing.
INSTANTIATE_TEST_SUITE_P(
    Table, ArgumentsAreRejected,
    testing::Values(
        RejectedCall{"read_shell_history", R"({"query": "git"})",
                     "missing required key `limit` for command `read_shell_history`"},
        RejectedCall{"read_shell_history", R"({"query": "git", "limit": -1})",
                     "invalid args `limit` for command `read_shell_history`: expected an unsigned "
                     "64-bit integer, got -1"},
        RejectedCall{"read_shell_history", R"({"query": "git", "limit": 2.5})",
                     "invalid args `limit` for command `read_shell_history`: expected an unsigned "
                     "64-bit integer, got 2.5"},
        // Integral but written with a fraction.
        RejectedCall{"read_shell_history", R"({"query": "git", "limit": 2.0})",
                     "invalid args `limit` for command `read_shell_history`: expected an unsigned "
                     "64-bit integer, got 2.0"},
        RejectedCall{"read_shell_history", R"({"query": "git", "limit": 18446744073709551616})",
                     "invalid args `limit` for command `read_shell_history`: expected an unsigned "
                     "64-bit integer, got 1.8446744073709552e+19"},
        RejectedCall{"read_shell_history", R"({"query": "git", "limit": "5"})",
                     "invalid args `limit` for command `read_shell_history`: expected an unsigned "
                     "64-bit integer, got \"5\""},
        // Arguments are read in table order: the first wrong one is reported.
        RejectedCall{"read_shell_history", R"({"limit": -1})",
                     "missing required key `query` for command `read_shell_history`"},
        RejectedCall{"read_shell_history", R"({"query": null, "limit": -1})",
                     "invalid args `query` for command `read_shell_history`: expected a string, "
                     "got null"},
        RejectedCall{"kill_process", R"({"pid": 12, "force": 1})",
                     "invalid args `force` for command `kill_process`: expected a boolean, got 1"},
        RejectedCall{"kill_process", R"({"pid": 4294967296, "force": true})",
                     "invalid args `pid` for command `kill_process`: expected an unsigned 32-bit "
                     "integer, got 4294967296"},
        RejectedCall{"kill_process", R"({"pid": true, "force": true})",
                     "invalid args `pid` for command `kill_process`: expected an unsigned 32-bit "
                     "integer, got true"},
        RejectedCall{"resize_terminal", R"({"id": "x", "cols": 70000, "rows": 24})",
                     "invalid args `cols` for command `resize_terminal`: expected an unsigned "
                     "16-bit integer, got 70000"},
        RejectedCall{"resize_terminal", R"({"id": "x", "cols": 80, "rows": -0.5})",
                     "invalid args `rows` for command `resize_terminal`: expected an unsigned "
                     "16-bit integer, got -0.5"},
        RejectedCall{"set_dock_badge", R"({"count": [3]})",
                     "invalid args `count` for command `set_dock_badge`: expected an unsigned "
                     "32-bit integer, got an array"},
        RejectedCall{"create_terminal_in", R"({"cwd": {"path": "/tmp"}})",
                     "invalid args `cwd` for command `create_terminal_in`: expected a string or "
                     "null, got an object"},
        RejectedCall{"write_terminal", R"({"id": "x"})",
                     "missing required key `data` for command `write_terminal`"},
        RejectedCall{"write_terminal", "null",
                     "missing required key `id` for command `write_terminal`"},
        RejectedCall{"write_terminal", R"(["x", "ls"])",
                     "invalid args for command `write_terminal`: expected a JSON object, got an "
                     "array"},
        RejectedCall{"scan_processes", "7",
                     "invalid args for command `scan_processes`: expected a JSON object, got 7"},
        RejectedCall{"open_url", R"({"url": 1, "x": 0})",
                     "invalid args `url` for command `open_url`: expected a string, got 1"},
        RejectedCall{"stat_file", R"({"path": false})",
                     "invalid args `path` for command `stat_file`: expected a string, got false"},
        RejectedCall{"get_git_branch", R"({"path": 2})",
                     "invalid args `path` for command `get_git_branch`: expected a string, got 2"},
        RejectedCall{"close_terminal", R"({"id": 1e3})",
                     "invalid args `id` for command `close_terminal`: expected a string, got "
                     "1000.0"},
        RejectedCall{"ack_output", R"({"id": "x", "bytes": -4096})",
                     "invalid args `bytes` for command `ack_output`: expected an unsigned 64-bit "
                     "integer, got -4096"},
        RejectedCall{"get_foreground_process", "{}",
                     "missing required key `id` for command `get_foreground_process`"},
        RejectedCall{"create_terminalx", "{}", "unknown command `create_terminalx`"},
        RejectedCall{"", "{}", "unknown command ``"}),
    [](const testing::TestParamInfo<RejectedCall>& param) {
        // Many rows share a command, so the index makes the name unique: the first test ends in
        // read_shell_history_0. GoogleTest allows only letters, digits and underscores here, which
        // the commands in the table must respect.
        return (param.param.command.empty() ? "nameless" : param.param.command) + "_" +
               std::to_string(param.index);
    });

TEST(ArgumentDecoding, ReadsEachTypeAtTheEdgesOfItsRange) {
    // 18446744073709551615 is 2^64 - 1, the largest value accepted; the table above refuses the
    // next one. An empty `query` is a value and does not count as missing.
    DecodedArguments history = decode_arguments(
        "read_shell_history", json::parse(R"({"query": "", "limit": 18446744073709551615})"));
    // The streamed text is evaluated only when the assertion fails, so the error is not
    // dereferenced while it is empty.
    ASSERT_FALSE(history.error) << *history.error;
    EXPECT_EQ(history.arguments.string("query"), "");
    EXPECT_EQ(history.arguments.u64("limit"), 18446744073709551615ull);

    DecodedArguments kill =
        decode_arguments("kill_process", json::parse(R"({"pid": 4294967295, "force": false})"));
    ASSERT_FALSE(kill.error) << *kill.error;
    // 4294967295 is 2^32 - 1, one below the `pid` that the table refuses.
    EXPECT_EQ(kill.arguments.u32("pid"), 4294967295u);
    EXPECT_FALSE(kill.arguments.boolean("force"));

    // 65535 is the top of the 16-bit range and 0 its bottom; the decoder sets no higher minimum
    // for `rows`. The unknown key "extra" is passed over without an error.
    DecodedArguments resize = decode_arguments(
        "resize_terminal", json::parse(R"({"id": "t", "cols": 65535, "rows": 0, "extra": [1]})"));
    ASSERT_FALSE(resize.error) << *resize.error;
    EXPECT_EQ(resize.arguments.u16("cols"), 65535);
    EXPECT_EQ(resize.arguments.u16("rows"), 0);

    // Integers built in code are signed in nlohmann::json; a non-negative one is still accepted.
    json built = {{"count", int64_t{3}}};
    // Guards the premise: if the library stored this 3 as unsigned, the case below would prove
    // nothing beyond the ones above.
    ASSERT_TRUE(built["count"].is_number_integer() && !built["count"].is_number_unsigned());
    DecodedArguments badge = decode_arguments("set_dock_badge", built);
    ASSERT_FALSE(badge.error) << *badge.error;
    EXPECT_EQ(badge.arguments.u32("count"), 3u);
}

TEST(ArgumentDecoding, AnOptionalStringMayBeNullOrLeftOut) {
    // A null value, an absent key and null in place of the whole object must all read as no value,
    // and the getter must cope with each.
    for (const char* args : {R"({"cwd": null})", "{}", "null"}) {
        DecodedArguments decoded = decode_arguments("create_terminal_in", json::parse(args));
        ASSERT_FALSE(decoded.error) << args << ": " << *decoded.error;
        EXPECT_FALSE(decoded.arguments.optional_string("cwd").has_value()) << args;
    }
    DecodedArguments given = decode_arguments("create_terminal_in", json::parse(R"({"cwd": "~"})"));
    ASSERT_FALSE(given.error);
    // The tilde comes back as it was given, so expanding it is not the decoder's work.
    EXPECT_EQ(given.arguments.optional_string("cwd"), "~");
}

TEST(ArgumentDecoding, StringsPassUnchangedIncludingControlCharactersAndNonAscii) {
    // The length is needed because the literal contains a null byte: built from the pointer alone,
    // the string would stop after 11 bytes. The 14 bytes are the 13 written out, with the accented
    // letter counting as two, and the literal's own closing null.
    json args = {{"id", "t"}, {"data", std::string("\x03\x1b[A caf\xc3\xa9\n\0x", 14)}};
    DecodedArguments decoded = decode_arguments("write_terminal", args);
    ASSERT_FALSE(decoded.error);
    EXPECT_EQ(decoded.arguments.string("data"), args["data"].get<std::string>());
}

TEST(ArgumentDecoding, CommandsWithoutArgumentsAcceptAnEmptyObjectOrNull) {
    for (std::string_view command : {"create_terminal", "scan_processes"}) {
        for (const json& args : {json::object(), json(nullptr), json{{"ignored", 1}}}) {
            DecodedArguments decoded = decode_arguments(command, args);
            EXPECT_FALSE(decoded.error) << command << " " << args.dump();
            // The size stays zero even for the object with the key "ignored", so unknown keys are
            // dropped and not stored.
            EXPECT_EQ(decoded.arguments.size(), 0u);
        }
    }
}

TEST(ArgumentDecoding, EveryCommandWithARequiredArgumentNamesItselfAndThatArgumentWhenItIsMissing) {
    for (const CommandSpec& command : kCommands) {
        for (const ArgumentSpec& argument : command.arguments) {
            // Leaving out an optional string is no error, so the first required argument is the
            // one that must be named. For write_terminal that is `id`, although `data` is missing
            // too.
            if (argument.type == ArgumentType::optional_string) continue;
            DecodedArguments decoded = decode_arguments(command.name, json::object());
            ASSERT_TRUE(decoded.error) << command.name;
            EXPECT_EQ(*decoded.error, "missing required key `" + std::string(argument.key) +
                                          "` for command `" + std::string(command.name) + "`");
            break;  // only the first one is reported
        }
    }
}

TEST(ArgumentDecoding, ALongRejectedStringIsShortenedInTheError) {
    // `query` is valid so that decoding gets as far as `limit`, the value under test.
    json args = {{"query", "q"}, {"limit", std::string(10000, 'z')}};
    DecodedArguments decoded = decode_arguments("read_shell_history", args);
    ASSERT_TRUE(decoded.error);
    // Of the 10,000 letters 40 are shown, then three dots inside the quotes, so the caller's input
    // cannot blow up the message. A short string such as "5" in the table is shown whole.
    EXPECT_EQ(*decoded.error,
              "invalid args `limit` for command `read_shell_history`: expected an unsigned 64-bit "
              "integer, got \"" +
                  std::string(40, 'z') + "...\"");
}

TEST(ArgumentDecoding, ADeeplyNestedValueIsRejectedWithoutPrintingIt) {
    // This makes arrays nested 200,000 deep. nlohmann::json writes nested values by recursion, so
    // printing this one could exhaust the stack; the decoder has to name the kind without
    // descending into it.
    std::string nested = std::string(200000, '[') + std::string(200000, ']');
    json args = {{"id", json::parse(nested)}, {"data", "x"}};
    DecodedArguments decoded = decode_arguments("write_terminal", args);
    // Unlike in the tests above, no arguments are streamed here: dumping them on a failure would
    // run into that same recursion.
    ASSERT_TRUE(decoded.error);
    EXPECT_EQ(*decoded.error,
              "invalid args `id` for command `write_terminal`: expected a string, got an array");
}

}  // namespace
}  // namespace pimlet
