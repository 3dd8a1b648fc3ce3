/*
 * Checks which addresses and folders are handed to xdg-open and how that program is started. Tests
 * put a shell script of that name on PATH and read back what it wrote, so no browser is needed. In
 * the shared fixture the script appends its arguments to a log: accepted input must appear there
 * unchanged, and refused input must leave it empty. Other tests look at the started process
 * itself, its session, its standard streams and its end, or at the error when no program can be
 * started.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "process_test_support.h"
#include "services/folder_opener.h"
#include "services/url_opener.h"
#include "support/proc_stat.h"

namespace pimlet {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

// xdg-open would start a browser; a stand-in first on PATH records each argument it was given
// on a line of its own, so the test sees exactly what reached it.
class OpenUrlWithStandInXdgOpen : public ::testing::Test {
  protected:
    // PATH names the script's folder alone, so the script uses an absolute interpreter and shell
    // commands such as printf. Quoting "$@" keeps arguments apart: an address split at a space
    // would fill two lines. The log is opened for appending, so it gathers the calls of one test
    // in order.
    void SetUp() override {
        testing::write_executable(
            bin_.path() / "xdg-open",
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + log_.string() +
                "'\nexit 3\n");
    }
    // The log does not exist until the script has run, so a missing file means that nothing was
    // opened.
    [[nodiscard]] std::string opened() const {
        return std::filesystem::exists(log_) ? testing::read_file(log_) : "";
    }
    // The stand-in runs detached, so its log fills in its own time.
    [[nodiscard]] std::string opened_once_it_holds(const std::string& expected) const {
        // Polls every 10 ms for at most 20 s. On timeout it returns what the log holds instead of
        // failing, so the caller's EXPECT_EQ shows the difference. The steady clock keeps a change
        // of system time from moving the deadline.
        for (auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
             opened() != expected && std::chrono::steady_clock::now() < give_up;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return opened();
    }

    // Must come before log_ and path_, since both are initialised from its path.
    TempDir bin_;
    std::filesystem::path log_ = bin_.path() / "opened.log";
    ScopedEnv path_{"PATH", bin_.path().string()};
};

TEST_F(OpenUrlWithStandInXdgOpen, HandsHttpAndHttpsAddressesToXdgOpenAsOneArgument) {
    // The scheme matches in any mix of case. The quotes, "$(id)" and backticks would change or
    // vanish if a shell saw the address, so finding them in the log proves it was passed on
    // directly.
    const std::string_view urls[] = {
        "http://localhost:3000",
        "https://example.com/a?b=c&d='e'#f",
        "HTTP://127.0.0.1:8080/$(id);`id`|cat>x",
        "hTtPs://[::1]:5173/caf\u00e9",
    };
    // Grows along with the log, which keeps earlier lines: after the second address both hold two.
    std::string expected;
    for (std::string_view url : urls) {
        // xdg-open's own exit status (3 here) does not matter.
        auto result = open_url(url);
        EXPECT_TRUE(result.has_value()) << url << ": " << (result ? "" : result.error());
        expected += std::string(url) + "\n";
        EXPECT_EQ(opened_once_it_holds(expected), expected);
    }
}

TEST_F(OpenUrlWithStandInXdgOpen, RefusesEverythingElseAndStartsNothing) {
    const std::string_view refused[] = {
        "",
        "http://",
        "https://",
        "http:/localhost",
        "localhost:3000",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "ftp://example.com",
        "mailto:someone@example.com",
        "-h",
        "--manual",
        " http://localhost:3000",
        "http://localhost:3000 --help",
        "http://localhost:3000\n",
        "http://local\thost",
        std::string_view("http://local\0host", 17),
        "http://localhost\x7f",
        "http://localhost\xc2\x9b"
        "31m",
    };
    for (std::string_view url : refused) {
        // The check and the opener are asked separately, so that a caller who tests an address
        // first gets the same answer as open_url gives.
        EXPECT_FALSE(is_openable_url(url)) << url;
        auto result = open_url(url);
        ASSERT_FALSE(result.has_value()) << url;
        EXPECT_EQ(result.error(), "open_url accepts only http and https addresses") << url;
    }
    EXPECT_EQ(opened(), "");
}

// The promise: no address but an http or https one reaches the opener, however it is dressed.
TEST_F(OpenUrlWithStandInXdgOpen, RefusesEveryHostileAddressOfTheTable) {
    // The scheme is accepted and the characters are plain, so length is the reason left to refuse:
    // 19 bytes of prefix on top of kMaxUrlBytes.
    const std::string very_long_path = "http://example.com/" + std::string(kMaxUrlBytes, 'a');
    const std::string very_long_other = "javascript:" + std::string(200000, '1');
    // Holds std::string so that the entry with a NUL keeps its full 39 bytes: 20 before it, the
    // NUL itself and 18 after.
    const std::string hostile[] = {
        "file:///etc/passwd",
        "FILE:///home/user/.ssh/id_ed25519",
        "file:/etc/shadow",
        "file://localhost/etc/passwd",
        "javascript:alert(document.cookie)",
        "JaVaScRiPt:alert(1)",
        "javascript://http://example.com/%0aalert(1)",
        "data:text/html,<script>alert(1)</script>",
        "data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==",
        "vbscript:msgbox(1)",
        "ssh://example.com",
        "smb://server/share",
        "x-scheme-handler/http:example.com",
        "-http://example.com",
        "--help",
        "-d",
        "--version http://example.com",
        "http://example.com\n--help",
        "http://example.com\r\nfile:///etc/passwd",
        "https://example.com/\nrm -rf ~",
        "\nhttp://example.com",
        "http://example.com/\x1b]8;;file:///etc/passwd\x1b\\",
        std::string("https://example.com/\0file:///etc/passwd", 39),
        " https://example.com",
        "https:example.com",
        "http:\\\\example.com",
        "//example.com",
        "http//example.com",
        very_long_path,
        very_long_other,
    };
    size_t refused = 0;
    for (const std::string& url : hostile) {
        auto result = open_url(url);
        // Counts a refusal just when it has the exact refusal text. An address that got past the
        // check and failed later for another reason would leave the count short and fail the
        // comparison below.
        if (!result && result.error() == kOpenUrlRefusal) ++refused;
        // The text is cut to 80 bytes because one address is more than 200000 bytes long.
        EXPECT_FALSE(result.has_value()) << url.substr(0, 80);
    }
    std::printf("[ figures  ] open_url refused %zu of %zu hostile addresses\n", refused,
                std::size(hostile));
    EXPECT_EQ(refused, std::size(hostile));
    EXPECT_EQ(opened(), "");
}

// Guards against open_url holding a service worker until the browser ends: the opener runs
// detached, in its own session with its output discarded, and is never waited for.
TEST(OpenUrl, AnswersAtOnceWhileTheOpenerRunsDetachedAndLeavesNoZombie) {
    TempDir bin;
    const auto facts = bin.path() / "facts";
    const auto finished = bin.path() / "finished";
    // The script writes its session and the targets of descriptors 0 to 2 to a temporary name and
    // then renames it, so the polling below cannot see a half-written file. It looks under $$
    // because the command substitutions have a pipe as their own output. Two seconds later it
    // creates the second file to mark its end.
    testing::write_executable(
        bin.path() / "xdg-open",
        "#!/bin/sh\n"
        "printf '%s\\n' \"$(ps -o sid= -p $$ | tr -d ' ')\" \"$(readlink /proc/$$/fd/0)\""
        " \"$(readlink /proc/$$/fd/1)\" \"$(readlink /proc/$$/fd/2)\" > '" +
            facts.string() +
            ".tmp'\n"
            "mv '" +
            facts.string() + ".tmp' '" + facts.string() +
            "'\n"
            "sleep 2\n"
            "touch '" +
            finished.string() + "'\n");
    ScopedEnv path("PATH", bin.path().string() + ":/usr/bin:/bin");

    auto result = open_url("https://example.com/slow");

    ASSERT_TRUE(result.has_value()) << result.error();
    // The script sleeps for 2 s before it makes this file, so finding it now would mean that the
    // call had lasted until the end.
    EXPECT_FALSE(std::filesystem::exists(finished)) << "open_url waited for the opener";
    // Waits up to 2000 times 5 ms, about 10 s, for the renamed file.
    for (int i = 0; i < 2000 && !std::filesystem::exists(facts); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::string text = testing::read_file(facts);
    // The session of the test process. The first line written by the script must differ from it,
    // or the opener would still share the caller's session.
    const std::string own_session = std::to_string(getsid(0));
    EXPECT_NE(text.substr(0, text.find('\n')), own_session) << text;
    EXPECT_EQ(text.substr(text.find('\n') + 1), "/dev/null\n/dev/null\n/dev/null\n") << text;

    // The check for unreaped children makes sense only after the script has ended, because a
    // running process is not a zombie.
    for (int i = 0; i < 2000 && !std::filesystem::exists(finished); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(std::filesystem::exists(finished));
    // The script creates the file just before it exits, so this leaves it a moment to end and be
    // reaped.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    size_t children_left = 0;
    // Folders in /proc with purely numeric names are processes. A zombie still has its stat entry
    // with its parent, so a child that nobody waited for is counted here. A process may vanish
    // between listing and reading, hence the test of stat.
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        auto stat = read_proc_stat(static_cast<pid_t>(std::stol(name)));
        if (stat && stat->parent == getpid()) ++children_left;
    }
    EXPECT_EQ(children_left, 0u) << "a child of the opener's start is left to reap";
}

TEST(OpenUrl, AnXdgOpenThatCannotStartFailsWithTheSystemsText) {
    TempDir empty;
    // PATH leads to an empty folder, so the lookup finds no program. This is an error, whereas a
    // program that starts and then exits with 3 is not.
    ScopedEnv path("PATH", empty.path().string());

    auto result = open_url("http://localhost:3000");

    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "No such file or directory (os error 2)");
}

TEST_F(OpenUrlWithStandInXdgOpen, OpensAnExistingFolderByItsResolvedPathAndRefusesAnythingElse) {
    TempDir home;
    std::filesystem::create_directories(home.path() / "a b" / "c");
    testing::write_file(home.path() / "file.txt", "x");
    // In the last entry an existing folder is followed by a NUL and more text, 5 bytes by explicit
    // length. A path cut at the NUL would name that folder and be accepted.
    const std::string refused[] = {"",
                                   "relative/folder",
                                   "-h",
                                   (home.path() / "missing").string(),
                                   (home.path() / "file.txt").string(),
                                   home.str() + std::string("\0/etc", 5)};
    for (const std::string& path : refused) {
        auto result = open_folder(path);
        ASSERT_FALSE(result.has_value()) << path;
        EXPECT_EQ(result.error(), path + " is not a folder");
    }
    // "a b/c/.." resolves to "a b", and the log must show that form on one line although it holds
    // a space. The expected text is this line alone, so an entry from one of the refused paths
    // would fail it too.
    ASSERT_TRUE(open_folder((home.path() / "a b" / "c" / "..").string()).has_value());
    const std::string expected = std::filesystem::canonical(home.path() / "a b").string() + "\n";
    EXPECT_EQ(opened_once_it_holds(expected), expected);
}

}  // namespace
}  // namespace pimlet
