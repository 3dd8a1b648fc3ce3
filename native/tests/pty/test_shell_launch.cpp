/*
 * Checks how a terminal's shell, start directory and environment are picked from a LaunchFacts
 * value. The tests hand in variables, account data and file lookups as plain data, so no result
 * hangs on the shells or folders of the machine. Each test builds its facts with one helper,
 * changes the fields it is about, and compares the answer with an exact text. The cases mostly pin
 * an order of fallbacks: what wins, what comes next, and what is left when nothing is usable.
 */
#include <gtest/gtest.h>

#include <set>

#include "pty/shell_launch.h"

namespace pimlet {
namespace {

// The account's home differs from HOME on purpose, so a result shows which of the two was used.
// The SHELL variable is not set here; a test that needs it fills it in.
LaunchFacts facts_with(std::set<std::string> executables, std::set<std::string> directories) {
    LaunchFacts facts;
    facts.home_variable = "/home/ada";
    facts.path_variable = "/usr/local/bin:/usr/bin";
    facts.account_shell = "/usr/bin/fish";
    facts.account_home = "/var/ada";
    // The lambdas capture the sets by copy because the parameters are gone once the facts are
    // returned.
    facts.is_executable = [executables](const std::string& p) { return executables.count(p) > 0; };
    facts.is_directory = [directories](const std::string& p) { return directories.count(p) > 0; };
    return facts;
}

TEST(ChooseShell, FollowsShellThenZshThenTheAccountThenSh) {
    struct Case {
        const char* name;
        std::optional<std::string> shell_variable;
        std::set<std::string> executables;
        std::string expected;
    };
    // The first case lists no executable /bin/bash and still expects it: an absolute SHELL is
    // taken without that check. In the second, both zsh and the account's fish are usable and zsh
    // comes first. The last one gets /bin/sh although nothing is executable.
    const Case cases[] = {
        {"SHELL wins when set", "/bin/bash", {"/bin/zsh"}, "/bin/bash"},
        {"SHELL unset gives zsh", std::nullopt, {"/bin/zsh", "/usr/bin/fish"}, "/bin/zsh"},
        {"SHELL empty counts as unset", "", {"/bin/zsh"}, "/bin/zsh"},
        {"SHELL not UTF-8 counts as unset", std::string("/bin/\xff"), {"/bin/zsh"}, "/bin/zsh"},
        {"no zsh gives the account's shell", std::nullopt, {"/usr/bin/fish"}, "/usr/bin/fish"},
        {"no usable account shell gives sh", std::nullopt, {}, "/bin/sh"},
    };
    for (const auto& c : cases) {
        LaunchFacts facts = facts_with(c.executables, {});
        facts.shell_variable = c.shell_variable;
        EXPECT_EQ(choose_shell(facts), c.expected) << c.name;
    }
}

TEST(ChooseShell, ResolvesABareNameOnPath) {
    LaunchFacts facts = facts_with({"/usr/bin/bash"}, {});
    facts.shell_variable = "bash";
    // PATH is /usr/local/bin:/usr/bin and just /usr/bin/bash is executable, so the first folder is
    // passed over. The program becomes the full path while argument zero keeps the name as it was
    // given.
    LaunchPlan plan = plan_launch(std::nullopt, {}, facts);
    EXPECT_EQ(plan.program, "/usr/bin/bash");
    EXPECT_EQ(plan.argument_zero, "bash");
}

TEST(ChooseWorkingDirectory, ExpandsTildeAndFallsBackToHome) {
    struct Case {
        std::optional<std::string> cwd;
        std::optional<std::string> home;
        std::string expected;
    };
    // "~x" is listed as a directory so that the case without HOME can pass with its text
    // unexpanded; otherwise the fallback would hide it.
    const std::set<std::string> directories = {"/home/ada", "/home/ada/projects", "/srv", "~x"};
    const Case cases[] = {
        {"~", "/home/ada", "/home/ada"},
        {"~/projects", "/home/ada", "/home/ada/projects"},
        {"~bob", "/home/ada", "/home/ada"},  // names /home/adabob, which does not exist
        {"/srv", "/home/ada", "/srv"},
        {"/srv/missing", "/home/ada", "/home/ada"},
        {"", "/home/ada", "/home/ada"},
        {std::nullopt, "/home/ada", "/home/ada"},
        {"~x", std::nullopt, "~x"},                // no HOME: the text is used as it is
        {std::nullopt, std::nullopt, "/var/ada"},  // no HOME: the account's home
    };
    for (const auto& c : cases) {
        LaunchFacts facts = facts_with({}, directories);
        facts.home_variable = c.home;
        EXPECT_EQ(choose_working_directory(c.cwd, facts), c.expected)
            << (c.cwd ? *c.cwd : "(none)");
    }
    LaunchFacts homeless = facts_with({}, {});
    homeless.home_variable.reset();
    homeless.account_home.reset();
    EXPECT_EQ(choose_working_directory(std::nullopt, homeless), "/");
}

TEST(ShellEnvironment, SetsTheTerminalVariablesLastReplacesInheritedOnesAndLeavesOutTheWebEngines) {
    LaunchFacts facts = facts_with({"/usr/bin/fish"}, {});
    // TERMINAL and JSC_useGenerationalGCX begin like names that are replaced or dropped, yet they
    // stay: the whole name before the equals sign must match.
    auto env = shell_environment({"PATH=/bin", "TERM=dumb", "SHELL=/x", "TERMINAL=keep",
                                  "JSC_useGenerationalGC=0", "JSC_useGenerationalGCX=1"},
                                 facts);
    const std::vector<std::string> expected = {
        "PATH=/bin",           "TERMINAL=keep",       "JSC_useGenerationalGCX=1",
        "SHELL=/usr/bin/fish", "TERM=xterm-256color", "COLORTERM=truecolor",
        "LANG=en_US.UTF-8",    "TERM_PROGRAM=pimlet", "TERM_PROGRAM_VERSION=" PIMLET_VERSION,
    };
    EXPECT_EQ(env, expected);

    LaunchFacts no_account_shell = facts_with({}, {});
    auto fallback = shell_environment({}, no_account_shell);
    // With nothing inherited, SHELL is the first entry.
    EXPECT_EQ(fallback.front(), "SHELL=/bin/sh");

    LaunchFacts without_us_locale = facts_with({}, {});
    without_us_locale.has_locale = [](const std::string&) { return false; };
    auto c_utf8 = shell_environment({}, without_us_locale);
    EXPECT_NE(std::find(c_utf8.begin(), c_utf8.end(), "LANG=C.UTF-8"), c_utf8.end());
}

TEST(ShellEnvironment, LeavesOutWhatTheDesktopsLauncherGaveTheApp) {
    const LaunchFacts facts = facts_with({"/bin/bash"}, {});
    const std::vector<std::pair<std::string, bool>> entries = {
        {"XDG_ACTIVATION_TOKEN=pimlet-1234_TIME0", false},
        {"DESKTOP_STARTUP_ID=pimlet-1234_TIME0", false},
        {"GIO_LAUNCHED_DESKTOP_FILE=/usr/share/applications/com.tollen.pimlet.desktop", false},
        {"GIO_LAUNCHED_DESKTOP_FILE_PID=4242", false},
        {"XDG_ACTIVATION_TOKENS=kept", true},
        {"XDG_CURRENT_DESKTOP=GNOME", true},
        {"DESKTOP_SESSION=gnome", true},
    };
    for (const auto& [entry, kept] : entries) {
        // Passing one entry at a time ties a failure to that entry.
        const auto env = shell_environment({entry}, facts);
        EXPECT_EQ(std::find(env.begin(), env.end(), entry) != env.end(), kept) << entry;
    }
}

}  // namespace
}  // namespace pimlet
