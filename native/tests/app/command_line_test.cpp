/*
 * Each row of a table of argument lists goes through parse_command_line and names either the
 * options that must come back or the start of the error text. A second test checks that usage_text
 * mentions a fixed list of names. Neither test finds new options by itself, so an option added to
 * the parser needs a row in the table and an entry in the usage list.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pimlet {
namespace {

struct ParseCase {
    const char* name;
    std::vector<std::string_view> arguments;
    // Either the options expected, or the start of the error text.
    LaunchOptions expected;
    // Null means the row must parse. The loop decides by this pointer, so `expected` is not looked
    // at in a row that sets it.
    const char* error = nullptr;
};

TEST(ParseCommandLine, ReadsEachOptionAndRefusesWhatItDoesNotKnow) {
    // Fields a row leaves out keep their defaults and are compared too: the "-h" row also proves
    // that automation, new_tab and cwd stay untouched.
    const ParseCase cases[] = {
        {"no arguments start the app", {}, {}},
        {"--help asks for the usage", {"--help"}, {.action = LaunchAction::help}},
        {"-h is the short help", {"-h"}, {.action = LaunchAction::help}},
        {"--version asks for the version", {"--version"}, {.action = LaunchAction::version}},
        {"help wins over the version", {"--version", "--help"}, {.action = LaunchAction::help}},
        {"--automation starts a driven instance", {"--automation"}, {.automation = true}},
        {"--new-tab alone opens a tab in the home folder", {"--new-tab"}, {.new_tab = true}},
        {"--cwd takes the next argument",
         {"--new-tab", "--cwd", "/tmp"},
         {.new_tab = true, .cwd = "/tmp"}},
        {"--cwd=DIR is the same", {"--cwd=src", "--new-tab"}, {.new_tab = true, .cwd = "src"}},
        {"a directory that looks like an option is still the directory",
         {"--new-tab", "--cwd", "--odd"},
         {.new_tab = true, .cwd = "--odd"}},
        {"an unknown option is refused", {"--bogus"}, {}, "unknown option \"--bogus\""},
        {"an unknown short option is refused", {"-x"}, {}, "unknown option \"-x\""},
        {"an unknown option is refused even beside help",
         {"--help", "--bogus"},
         {},
         "unknown option \"--bogus\""},
        {"a stray argument is refused", {"folder"}, {}, "unexpected argument \"folder\""},
        {"--cwd at the end lacks its directory",
         {"--new-tab", "--cwd"},
         {},
         "--cwd needs a directory"},
        {"an empty --cwd= lacks its directory",
         {"--new-tab", "--cwd="},
         {},
         "--cwd needs a directory"},
        {"--cwd without --new-tab has nothing to say where",
         {"--cwd", "/tmp"},
         {},
         "--cwd says where a new tab starts"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parse_command_line(c.arguments);
        if (c.error != nullptr) {
            // A failed ASSERT leaves the whole test, so later rows are not run; going on would
            // read an error that is not there.
            ASSERT_FALSE(parsed.has_value());
            EXPECT_TRUE(parsed.error().starts_with(c.error)) << parsed.error();
            // Without this a correct refusal would run into the ASSERT_TRUE below, which demands a
            // value.
            continue;
        }
        ASSERT_TRUE(parsed.has_value()) << parsed.error();
        EXPECT_EQ(parsed->action, c.expected.action);
        EXPECT_EQ(parsed->automation, c.expected.automation);
        EXPECT_EQ(parsed->new_tab, c.expected.new_tab);
        EXPECT_EQ(parsed->cwd, c.expected.cwd);
    }
}

TEST(UsageText, NamesEveryOptionTheParserKnows) {
    const std::string usage = usage_text();
    EXPECT_TRUE(usage.starts_with("Usage: pimlet"));
    // The short form `-h` is accepted by the parser but not looked for here.
    for (const char* option :
         {"--new-tab", "--cwd DIR", "--automation", "--help", "--version", "PIMLET_DEBUG"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
}

}  // namespace
}  // namespace pimlet
