#include <gtest/gtest.h>

#include <fstream>

#include "pty/shell_integration.h"
#include "pty_test_support.h"

namespace pimlet {
namespace {

using namespace std::chrono_literals;
using testing::read_until;

// "/tmp/…/dir with space/café" as a file address encodes the space and both bytes of "é".
const std::string kOddName = "dir with space/caf\xc3\xa9";
const std::string kOddNameEncoded = "dir%20with%20space/caf%C3%A9";

class ShellIntegration : public ::testing::TestWithParam<const char*> {};

TEST_P(ShellIntegration, ReportsTheWorkingDirectoryAfterEachCommand) {
    testing::TempDir home;
    testing::ScopedEnv home_env("HOME", home.str());
    testing::ScopedEnv data_env("XDG_DATA_HOME", std::nullopt);
    testing::ScopedEnv shell_env("SHELL", std::string(GetParam()));
    // The user's own start-up files still run.
    std::ofstream(home.path() / ".zshrc") << "export USER_RC=loaded\n";
    std::ofstream(home.path() / ".bash_profile") << "export USER_RC=loaded\n";
    std::filesystem::create_directories(home.path() / kOddName);

    PtyManager ptys;
    auto id = ptys.create_in(80, 24, std::nullopt);
    ASSERT_TRUE(id.has_value()) << id.error();
    std::string first = read_until(ptys, *id, "\x07", 10s);
    EXPECT_NE(first.find("\x1b]7;file://"), std::string::npos) << first;
    EXPECT_NE(first.find(home.str() + "\x07"), std::string::npos) << first;

    // Typed as octal escapes: what reaches the line editor is plain ASCII.
    ASSERT_TRUE(ptys.write(*id, "cd \"$(printf 'dir with space/caf\\303\\251')\"; echo RC=$USER_RC\n")
                    .has_value());
    std::string after_cd = read_until(ptys, *id, kOddNameEncoded + "\x07", 10s);
    EXPECT_NE(after_cd.find("RC=loaded"), std::string::npos) << after_cd;
    EXPECT_NE(after_cd.find(kOddNameEncoded + "\x07"), std::string::npos) << after_cd;
}

INSTANTIATE_TEST_SUITE_P(BashAndZsh, ShellIntegration, ::testing::Values("/bin/bash", "/bin/zsh"),
                         [](const auto& param_info) {
                             return std::string(param_info.param).substr(5);
                         });

TEST(ShellIntegrationEnvironment, KeepsTheUsersPromptCommandAndZdotdir) {
    auto bash = with_shell_integration({"PROMPT_COMMAND=history -a", "A=1"}, "/bin/bash", "/z");
    EXPECT_NE(std::find(bash.begin(), bash.end(), "PROMPT_COMMAND=__pimlet_report_cwd;history -a"),
              bash.end());
    auto zsh = with_shell_integration({"ZDOTDIR=/home/u/.config/zsh"}, "/usr/bin/zsh", "/z");
    const std::vector<std::string> expected = {"PIMLET_USER_ZDOTDIR=/home/u/.config/zsh",
                                               "ZDOTDIR=/z"};
    EXPECT_EQ(zsh, expected);
    auto other = with_shell_integration({"A=1"}, "/usr/bin/fish", "/z");
    EXPECT_EQ(other, std::vector<std::string>{"A=1"});
}

}  // namespace
}  // namespace pimlet
