/*
 * Works out how a shell is to be started: the program, its argument zero, its directory and its
 * environment. LaunchFacts::current reads the environment variables and the user database once and
 * wraps the file and locale checks in callbacks, so the choosing functions ask the machine nothing
 * except through the facts they are given. plan_launch runs those choices and gathers their
 * results in a LaunchPlan. The entries from current_environment can serve as its inherited
 * environment. Nothing is kept between calls.
 */
#include "pty/shell_launch.h"

#include <locale.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "support/environment_entry.h"
#include "support/utf8.h"
#include "support/web_engine_environment.h"

extern char** environ;

namespace pimlet {
namespace {

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

struct Account {
    std::optional<std::string> shell;
    std::optional<std::string> home;
};

Account read_account() {
    Account account;
    long size_hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when the system states no size, hence the fallback. The strings in
    // `entry` point into this buffer, so they must be copied into `account` before it goes away.
    std::vector<char> buffer(size_hint > 0 ? static_cast<size_t>(size_hint) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry is no error: the call returns 0 and leaves `found` null, so both are
    // tested.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
        if (found->pw_shell && *found->pw_shell) account.shell = found->pw_shell;
        if (found->pw_dir && *found->pw_dir) account.home = found->pw_dir;
    }
    return account;
}

std::string find_on_path(const std::string& name, const LaunchFacts& facts) {
    std::string_view path = facts.path_variable ? std::string_view(*facts.path_variable)
                                                : std::string_view("/usr/local/bin:/usr/bin:/bin");
    // Tries the directories in order, an empty element meaning the current directory. With
    // "/usr/bin::/bin" and the name "fish" the candidates are "/usr/bin/fish", "./fish" and
    // "/bin/fish". The end is tested after the lookup, so the last element gets its turn too.
    while (true) {
        size_t colon = path.find(':');
        std::string_view dir = path.substr(0, colon);
        std::string candidate = (dir.empty() ? std::string(".") : std::string(dir)) + "/" + name;
        if (facts.is_executable(candidate)) return candidate;
        if (colon == std::string_view::npos) break;
        path.remove_prefix(colon + 1);
    }
    // Not found: keep the name, so the start fails with the system's own "not found".
    return name;
}

}  // namespace

// Lossy decoding replaces malformed bytes, so only text without them comes back unchanged.
bool is_valid_utf8(std::string_view text) { return decode_utf8_lossy(text) == text; }

LaunchFacts LaunchFacts::current() {
    Account account = read_account();
    LaunchFacts facts;
    facts.shell_variable = variable("SHELL");
    facts.home_variable = variable("HOME");
    facts.path_variable = variable("PATH");
    facts.account_shell = std::move(account.shell);
    facts.account_home = std::move(account.home);
    facts.is_executable = [](const std::string& path) {
        // stat follows links, so a link to a shell counts. Directories usually pass the X_OK test
        // as well, which is why a regular file is demanded.
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
               access(path.c_str(), X_OK) == 0;
    };
    facts.is_directory = [](const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    };
    facts.has_locale = [](const std::string& name) {
        // The locale is opened only to learn whether it is installed, and must be freed again when
        // it is.
        locale_t locale = newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(nullptr));
        if (locale == static_cast<locale_t>(nullptr)) return false;
        freelocale(locale);
        return true;
    };
    return facts;
}

std::string choose_shell(const LaunchFacts& facts) {
    // The value may be a bare name such as "fish", which plan_launch looks up later, so it is not
    // tested for being executable here.
    if (facts.shell_variable && !facts.shell_variable->empty() &&
        is_valid_utf8(*facts.shell_variable)) {
        return *facts.shell_variable;
    }
    if (facts.is_executable("/bin/zsh")) return "/bin/zsh";
    if (facts.account_shell && facts.is_executable(*facts.account_shell)) {
        return *facts.account_shell;
    }
    return "/bin/sh";
}

std::string choose_working_directory(const std::optional<std::string>& cwd,
                                     const LaunchFacts& facts) {
    if (cwd && !cwd->empty()) {
        std::string path = *cwd;
        // With $HOME as "/home/me", "~/src" becomes "/home/me/src". Without $HOME the "~" stays
        // and the path is tested as it is written.
        if (path.front() == '~' && facts.home_variable) {
            path = *facts.home_variable + path.substr(1);
        }
        if (facts.is_directory(path)) return path;
    }
    if (facts.home_variable) return *facts.home_variable;
    if (facts.account_home) return *facts.account_home;
    return "/";
}

namespace {

// What the desktop handed the app as it launched it: the token that lets the app's first window
// take the focus, and the desktop entry it was started from. A program started in a tab that
// found them would spend the token, or take the app's entry for its own.
constexpr std::array<std::string_view, 2> kLauncherVariables = {"XDG_ACTIVATION_TOKEN",
                                                                "DESKTOP_STARTUP_ID"};
// GIO_LAUNCHED_DESKTOP_FILE and GIO_LAUNCHED_DESKTOP_FILE_PID.
constexpr std::string_view kLauncherPrefix = "GIO_LAUNCHED_DESKTOP_FILE";

bool names_launcher_variable(std::string_view entry) {
    return entry.starts_with(kLauncherPrefix) ||
           std::ranges::any_of(kLauncherVariables,
                               [entry](std::string_view name) { return entry_sets(entry, name); });
}

}  // namespace

// `has_locale` may be left empty, which selects en_US.UTF-8, but `is_executable` must be set
// whenever there is an account shell.
std::vector<std::string> shell_environment(const std::vector<std::string>& inherited,
                                           const LaunchFacts& facts) {
    // This can differ from the shell being started, since choose_shell prefers $SHELL: fish may
    // run while SHELL names the account's bash.
    std::string login_shell = facts.account_shell && facts.is_executable(*facts.account_shell)
                                  ? *facts.account_shell
                                  : std::string("/bin/sh");
    // Many Linux systems have no en_US.UTF-8 locale generated; a shell given a missing locale
    // falls back to ASCII and mangles every non-ASCII character typed. C.UTF-8 is always there.
    std::string language =
        !facts.has_locale || facts.has_locale("en_US.UTF-8") ? "en_US.UTF-8" : "C.UTF-8";
    const std::array<std::pair<std::string, std::string>, 6> overrides = {{
        {"SHELL", login_shell},
        {"TERM", "xterm-256color"},
        {"COLORTERM", "truecolor"},
        {"LANG", language},
        {"TERM_PROGRAM", "pimlet"},
        {"TERM_PROGRAM_VERSION", PIMLET_VERSION},
    }};
    std::vector<std::string> environment;
    environment.reserve(inherited.size() + overrides.size());
    // Old values are dropped rather than merely followed by new ones, because getenv normally
    // finds the first entry of a name. From "TERM=dumb" and "EDITOR=vi" only "EDITOR=vi" is kept,
    // and the six overrides follow it.
    for (const auto& entry : inherited) {
        const bool overridden = std::ranges::any_of(overrides, [&entry](const auto& override) {
            return entry_sets(entry, override.first);
        });
        if (!overridden && !names_web_engine_setting(entry) && !names_launcher_variable(entry)) {
            environment.push_back(entry);
        }
    }
    for (const auto& [name, value] : overrides) environment.push_back(name + "=" + value);
    return environment;
}

LaunchPlan plan_launch(const std::optional<std::string>& cwd,
                       const std::vector<std::string>& inherited, const LaunchFacts& facts) {
    LaunchPlan plan;
    plan.argument_zero = choose_shell(facts);
    // Only the program is resolved: for "fish" it may become "/usr/bin/fish" while argument zero
    // stays "fish". A name with a slash is used as given.
    plan.program = plan.argument_zero.find('/') == std::string::npos
                       ? find_on_path(plan.argument_zero, facts)
                       : plan.argument_zero;
    plan.working_directory = choose_working_directory(cwd, facts);
    plan.environment = shell_environment(inherited, facts);
    return plan;
}

std::vector<std::string> current_environment() {
    std::vector<std::string> entries;
    // `environ` itself can be null, for instance after clearenv. The entries are copied, so later
    // changes to the environment do not reach the result.
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        entries.emplace_back(*entry);
    }
    return entries;
}

}  // namespace pimlet
