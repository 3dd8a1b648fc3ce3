#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "pty/shell_integration.h"
#include "pty_test_support.h"
#include "shell_session.h"

namespace pimlet {
namespace {

using namespace std::chrono_literals;
using testing::read_until;
using testing::ShellSession;

// "/tmp/…/dir with space/café" as a file address encodes the space and both bytes of "é".
const std::string kOddName = "dir with space/caf\xc3\xa9";
const std::string kOddNameEncoded = "dir%20with%20space/caf%C3%A9";

struct Shell {
    const char* program;
    const char* user_file;     // a start-up file of the user's, which must still be read
    const char* user_setting;  // its text: sets USER_RC
};

const Shell kShells[] = {
    {"/bin/bash", ".bash_profile", "export USER_RC=loaded\n"},
    {"/bin/zsh", ".zshrc", "export USER_RC=loaded\n"},
    {"/usr/bin/fish", ".config/fish/config.fish", "set -gx USER_RC loaded\n"},
};

class ShellIntegration : public ::testing::TestWithParam<Shell> {};

TEST_P(ShellIntegration, ReportsTheWorkingDirectoryAfterEachCommand) {
    testing::TempDir home;
    testing::ScopedEnv home_env("HOME", home.str());
    testing::ScopedEnv data_env("XDG_DATA_HOME", std::nullopt);
    testing::ScopedEnv config_env("XDG_CONFIG_HOME", std::nullopt);
    testing::ScopedEnv shell_env("SHELL", std::string(GetParam().program));
    std::filesystem::create_directories((home.path() / GetParam().user_file).parent_path());
    std::ofstream(home.path() / GetParam().user_file) << GetParam().user_setting;
    std::filesystem::create_directories(home.path() / kOddName);

    PtyManager ptys;
    auto id = ptys.create_in(80, 24, std::nullopt);
    ASSERT_TRUE(id.has_value()) << id.error();
    std::string first = read_until(ptys, *id, "\x1b]133;B\x07", 15s);
    EXPECT_NE(first.find("\x1b]7;file://"), std::string::npos) << first;
    EXPECT_NE(first.find(home.str() + "\x07"), std::string::npos) << first;

    // Typed as octal escapes: what reaches the line editor is plain ASCII.
    ASSERT_TRUE(
        ptys.write(*id, "cd \"$(printf 'dir with space/caf\\303\\251')\"; echo RC=$USER_RC\r")
            .has_value());
    std::string after_cd = read_until(ptys, *id, kOddNameEncoded + "\x07", 15s);
    EXPECT_NE(after_cd.find("RC=loaded"), std::string::npos) << after_cd;
    EXPECT_NE(after_cd.find(kOddNameEncoded + "\x07"), std::string::npos) << after_cd;
}

INSTANTIATE_TEST_SUITE_P(EveryShell, ShellIntegration, ::testing::ValuesIn(kShells),
                         [](const auto& param_info) {
                             std::string program = param_info.param.program;
                             return program.substr(program.rfind('/') + 1);
                         });

std::vector<std::string> sorted(std::vector<std::string> entries) {
    std::sort(entries.begin(), entries.end());
    return entries;
}

TEST(ShellIntegrationLaunch, PointsEachShellAtItsFilesAndHandsOnTheUsersOwnValues) {
    struct Case {
        IntegratedShell shell;
        std::vector<std::string> inherited;
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
    };
    const Case cases[] = {
        {IntegratedShell::bash, {"A=1"}, {"--posix", "-l"}, {"A=1", "ENV=/d/pimlet.bash"}},
        {IntegratedShell::bash,
         {"ENV=/u/env.sh", "PROMPT_COMMAND=history -a"},
         {"--posix", "-l"},
         {"ENV=/d/pimlet.bash", "PIMLET_USER_ENV=/u/env.sh", "PROMPT_COMMAND=history -a"}},
        {IntegratedShell::zsh,
         {"ZDOTDIR=/u/zsh"},
         {"-l"},
         {"PIMLET_USER_ZDOTDIR=/u/zsh", "ZDOTDIR=/d"}},
        {IntegratedShell::zsh, {}, {"-l"}, {"ZDOTDIR=/d"}},
        // fish's own default follows ours when the user has none.
        {IntegratedShell::fish, {}, {"-l"}, {"XDG_DATA_DIRS=/d:/usr/local/share:/usr/share"}},
        {IntegratedShell::fish,
         {"XDG_DATA_DIRS=/opt/share"},
         {"-l"},
         {"PIMLET_USER_XDG_DATA_DIRS=/opt/share", "XDG_DATA_DIRS=/d:/opt/share"}},
    };
    for (const Case& c : cases) {
        LaunchPlan plan;
        plan.environment = c.inherited;
        add_shell_integration(plan, c.shell, "/d");
        EXPECT_EQ(plan.arguments, c.arguments);
        EXPECT_EQ(sorted(plan.environment), sorted(c.environment));
    }
    EXPECT_EQ(integrated_shell_of("/usr/bin/fish"), IntegratedShell::fish);
    EXPECT_EQ(integrated_shell_of("-zsh"), IntegratedShell::zsh);
    EXPECT_EQ(integrated_shell_of("/bin/dash"), std::nullopt);
}

struct UserVariable {
    const char* shell;
    const char* name;
};

// Our variables steer only the start-up: programs started from the prompt see the user's own
// values, and nothing of ours but what agents' hooks find their tab by.
TEST(ShellIntegrationLaunch, ProgramsRunFromThePromptSeeTheUsersOwnVariables) {
    const UserVariable cases[] = {
        {"/bin/bash", "ENV"}, {"/bin/zsh", "ZDOTDIR"}, {"/usr/bin/fish", "XDG_DATA_DIRS"}};
    for (const UserVariable& c : cases) {
        testing::TempDir user_dir;
        ShellSession started(c.shell, {}, {{c.name, user_dir.str()}});
        ASSERT_TRUE(started.wait_for_prompt()) << c.shell << started.bytes();
        ASSERT_TRUE(started.run(
            std::string("printenv ") + c.name +
            "; printenv | grep PIMLET_ | grep -Evc '^PIMLET_(TERMINAL_ID|SIGNAL_SOCKET)='"))
            << started.bytes();
        EXPECT_NE(started.bytes().find(user_dir.str() + "\r\n0\r\n"), std::string::npos)
            << c.shell << "\n"
            << started.bytes();
    }
}

// A themed set-up of one shell: the user's start-up files, a text their prompt shows, and a file
// their own prompt hook touches, which must exist once the session has run.
struct Theme {
    const char* shell;
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    const char* prompt_text;
    const char* hook_file;
};

const std::vector<Theme>& themes() {
    static const std::vector<Theme> all = {
        {"/bin/bash",
         "multiline-prompt-command",
         {{".bash_profile", "set -u\nsource ~/.bashrc\n"},
          {".bashrc",
           // A string PROMPT_COMMAND ending in ";", set outright after ours would have been.
           "PROMPT_COMMAND='touch ~/hook-ran;'\nPS1='\\u@\\h \\w\\n\\$ [theme] '\n"}},
         "[theme]",
         "hook-ran"},
        {"/bin/bash",
         "theme-array",
         {{".bash_profile", "set -u\nsource ~/.bashrc\n"},
          {".bashrc",
           // A prompt framework's way: PS1 rebuilt on every prompt by an array PROMPT_COMMAND.
           "__theme() { PS1=\"[theme $?] \\w\\n> \"; }\n"
           "PROMPT_COMMAND=(__theme 'touch ~/hook-ran')\n"}},
         "[theme ",
         "hook-ran"},
        {"/bin/zsh",
         "multiline-rprompt",
         {{".zshrc",
           "setopt nounset\n"
           "__theme() { PROMPT=\"%n [theme %?] %~\"$'\\n'\"%# \"; RPROMPT='%~'; touch ~/hook-ran; "
           "}\n"
           "autoload -Uz add-zsh-hook\nadd-zsh-hook precmd __theme\n"}},
         "[theme ",
         "hook-ran"},
        {"/usr/bin/fish",
         "multiline-right-prompt",
         {{".config/fish/config.fish",
           "function fish_prompt\n  set -l s $status\n  touch ~/hook-ran\n"
           "  printf '%s [theme %s]\\n> ' $PWD $s\nend\n"
           "function fish_right_prompt\n  printf right\nend\n"}},
         "[theme ",
         "hook-ran"},
    };
    return all;
}

struct Mark {
    std::string kind;  // "A", "B", "C", "D;<status>" or "7;<path>"
    size_t at;
};

// The OSC 133 and OSC 7 sequences in the order printed.
std::vector<Mark> marks_in(const std::string& bytes) {
    std::vector<Mark> marks;
    for (size_t at = bytes.find("\x1b]"); at != std::string::npos;
         at = bytes.find("\x1b]", at + 1)) {
        size_t end = bytes.find('\x07', at);
        if (end == std::string::npos) break;
        std::string body = bytes.substr(at + 2, end - at - 2);
        if (body.starts_with("133;")) {
            marks.push_back({body.substr(4), at});
        } else if (body.starts_with("7;file://")) {
            size_t path = body.find('/', 9);
            marks.push_back({"7;" + (path == std::string::npos ? "" : body.substr(path)), at});
        }
    }
    return marks;
}

struct Command {
    const char* line;
    const char* status;
    const char* output;  // printed between C and D, or empty
};

const Command kCommands[] = {
    {"true", "0", ""},
    {"false", "1", ""},
    {"echo pim''let", "0", "pimlet"},
    {"cd /tmp", "0", ""},
};

// With PIMLET_RECORD_SESSIONS naming a directory (scripts/record-sessions), the session's bytes
// are kept there for the page's tests to replay through its terminal emulator.
void record_fixture(const Theme& theme, const std::string& bytes) {
    const char* directory = std::getenv("PIMLET_RECORD_SESSIONS");
    if (directory == nullptr || *directory == '\0') return;
    std::string program = theme.shell;
    std::string stem = program.substr(program.rfind('/') + 1) + "-" + theme.name;
    std::filesystem::path base = std::filesystem::path(directory) / stem;
    std::ofstream(base.string() + ".bin", std::ios::binary) << bytes;
    nlohmann::json typed = nlohmann::json::array();
    for (const Command& command : kCommands) typed.push_back(command.line);
    nlohmann::json about = {{"shell", program.substr(program.rfind('/') + 1)},
                            {"theme", theme.name},
                            {"cols", ShellSession::kColumns},
                            {"rows", ShellSession::kRows},
                            {"typed", typed},
                            {"statuses", nlohmann::json::array()}};
    for (const Command& command : kCommands) about["statuses"].push_back(std::atoi(command.status));
    std::ofstream(base.string() + ".json") << about.dump(2) << "\n";
}

class ThemedShell : public ::testing::TestWithParam<Theme> {};

// Guards the whole contract the page builds command boundaries on: each prompt is A…B, each
// command C…D;status with its output in between, no D before the first prompt, and the new
// directory reported before the prompt that follows `cd`.
TEST_P(ThemedShell, MarksEveryPromptAndCommandInOrder) {
    const Theme& theme = GetParam();
    ShellSession session(theme.shell, theme.files);
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.wait_for_prompt()) << session.bytes();
    for (const Command& command : kCommands) {
        ASSERT_TRUE(session.run(command.line)) << command.line << "\n" << session.bytes();
    }
    const std::string& bytes = session.bytes();

    std::string expected = "A B ";
    for (const Command& command : kCommands) {
        expected += std::string("C D;") + command.status + " A B ";
    }
    std::string kinds;
    for (const Mark& mark : marks_in(bytes)) {
        if (!mark.kind.starts_with("7;")) kinds += mark.kind + " ";
    }
    EXPECT_EQ(kinds, expected) << bytes;

    // The prompt's own text sits between A and B, and a command's output between C and D.
    std::vector<Mark> marks = marks_in(bytes);
    auto first_a =
        std::find_if(marks.begin(), marks.end(), [](const Mark& m) { return m.kind == "A"; });
    ASSERT_NE(first_a, marks.end());
    size_t theme_at = bytes.find(theme.prompt_text, first_a->at);
    ASSERT_NE(theme_at, std::string::npos) << bytes;
    EXPECT_LT(theme_at, std::next(first_a)->at) << bytes;

    size_t output_at = bytes.find("pimlet\r\n");
    ASSERT_NE(output_at, std::string::npos) << bytes;
    std::vector<std::string> around_output;
    for (const Mark& mark : marks) {
        if (mark.kind.starts_with("7;")) continue;
        around_output.push_back(mark.kind);
        if (mark.at > output_at) break;
    }
    ASSERT_GE(around_output.size(), 2u);
    EXPECT_EQ(around_output[around_output.size() - 2], "C");
    EXPECT_EQ(around_output.back(), "D;0");

    // After `cd /tmp` ended, /tmp is reported before the next prompt begins.
    auto cd_end =
        std::find_if(marks.rbegin(), marks.rend(), [](const Mark& m) { return m.kind == "D;0"; });
    ASSERT_NE(cd_end, marks.rend());
    auto reported =
        std::find_if(cd_end.base(), marks.end(), [](const Mark& m) { return m.kind == "7;/tmp"; });
    auto next_prompt =
        std::find_if(cd_end.base(), marks.end(), [](const Mark& m) { return m.kind == "A"; });
    ASSERT_NE(reported, marks.end()) << bytes;
    EXPECT_LT(reported->at, next_prompt->at);

    EXPECT_TRUE(std::filesystem::exists(session.home().path() / theme.hook_file))
        << "the user's own prompt hook did not run";
    for (const char* complaint : {"unbound variable", "parameter not set", "command not found",
                                  "Unknown command", "syntax error"}) {
        EXPECT_EQ(bytes.find(complaint), std::string::npos) << complaint << "\n" << bytes;
    }
    record_fixture(theme, bytes);
}

INSTANTIATE_TEST_SUITE_P(Themes, ThemedShell, ::testing::ValuesIn(themes()),
                         [](const auto& param_info) {
                             std::string program = param_info.param.shell;
                             std::string name = program.substr(program.rfind('/') + 1) + "_" +
                                                param_info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
}  // namespace pimlet
