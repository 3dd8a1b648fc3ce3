#include "pty/shell_integration.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace pimlet {
namespace {

constexpr std::string_view kBashFunctionName = "__pimlet_report_cwd";

// Bash imports a function from an environment entry named BASH_FUNC_<name>%%.
constexpr std::string_view kBashFunction =
    "() {  local path=\"$PWD\" encoded=\"\" c i LC_ALL=C;"
    " for (( i = 0; i < ${#path}; i++ )); do c=\"${path:i:1}\";"
    " case \"$c\" in [a-zA-Z0-9/._~-]) encoded+=\"$c\" ;;"
    " *) printf -v c '%%%02X' \"'$c\"; encoded+=\"$c\" ;; esac; done;"
    " printf '\\033]7;file://%s%s\\007' \"${HOSTNAME:-}\" \"$encoded\"\n}";

constexpr std::string_view kZshEnv = R"ZSH(# Pimlet: report the working directory after each command, then hand over to the user's files.
if [[ -n "${PIMLET_USER_ZDOTDIR+set}" ]]; then
  ZDOTDIR="$PIMLET_USER_ZDOTDIR"
  unset PIMLET_USER_ZDOTDIR
else
  unset ZDOTDIR
fi
[[ -r "${ZDOTDIR:-$HOME}/.zshenv" ]] && source "${ZDOTDIR:-$HOME}/.zshenv"
if [[ -o interactive ]]; then
  __pimlet_report_cwd() {
    emulate -L zsh
    setopt extendedglob
    unsetopt multibyte
    local encoded=${PWD//(#m)[^a-zA-Z0-9\/._~-]/%${(l:2::0:)$(([##16]#MATCH))}}
    printf '\e]7;file://%s%s\a' "${HOST:-}" "$encoded"
  }
  autoload -Uz add-zsh-hook
  add-zsh-hook precmd __pimlet_report_cwd
fi
)ZSH";

std::string_view program_name(std::string_view program) {
    size_t slash = program.rfind('/');
    std::string_view name = slash == std::string_view::npos ? program : program.substr(slash + 1);
    if (!name.empty() && name.front() == '-') name.remove_prefix(1);
    return name;
}

std::optional<std::string> take_variable(std::vector<std::string>& environment,
                                         std::string_view name) {
    for (auto it = environment.begin(); it != environment.end(); ++it) {
        if (it->size() > name.size() && it->compare(0, name.size(), name) == 0 &&
            (*it)[name.size()] == '=') {
            std::string value = it->substr(name.size() + 1);
            environment.erase(it);
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string_view zsh_integration_script() { return kZshEnv; }

std::vector<std::string> with_shell_integration(std::vector<std::string> environment,
                                                std::string_view shell_program,
                                                const std::optional<std::string>& zsh_directory) {
    std::string_view name = program_name(shell_program);
    if (name == "bash") {
        std::string prompt_command(kBashFunctionName);
        if (auto previous = take_variable(environment, "PROMPT_COMMAND"); previous && !previous->empty()) {
            prompt_command += ";" + *previous;
        }
        take_variable(environment, "BASH_FUNC_" + std::string(kBashFunctionName) + "%%");
        environment.push_back("BASH_FUNC_" + std::string(kBashFunctionName) + "%%=" +
                              std::string(kBashFunction));
        environment.push_back("PROMPT_COMMAND=" + prompt_command);
    } else if (name == "zsh" && zsh_directory) {
        if (auto previous = take_variable(environment, "ZDOTDIR")) {
            environment.push_back("PIMLET_USER_ZDOTDIR=" + *previous);
        }
        environment.push_back("ZDOTDIR=" + *zsh_directory);
    }
    return environment;
}

std::optional<std::string> install_zsh_integration(const std::string& data_directory) {
    namespace fs = std::filesystem;
    fs::path directory = fs::path(data_directory) / "shell-integration" / "zsh";
    fs::path file = directory / ".zshenv";
    {
        std::ifstream existing(file);
        std::stringstream current;
        current << existing.rdbuf();
        if (existing && current.str() == kZshEnv) return directory.string();
    }
    std::error_code error;
    fs::create_directories(directory, error);
    if (error) return std::nullopt;
    // Written beside and renamed, so a shell starting meanwhile never reads half a file.
    fs::path temporary = directory / (".zshenv." + std::to_string(getpid()));
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << kZshEnv;
        if (!out.flush()) return std::nullopt;
    }
    fs::rename(temporary, file, error);
    if (error) return std::nullopt;
    return directory.string();
}

}  // namespace pimlet
