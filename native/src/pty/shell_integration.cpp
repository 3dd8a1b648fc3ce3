#include "pty/shell_integration.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "support/environment_entry.h"

namespace pimlet {
namespace {

// Where fish looks when XDG_DATA_DIRS is unset; ours goes in front, theirs still follow.
constexpr std::string_view kDefaultDataDirs = "/usr/local/share:/usr/share";

// Reduces a path or a login-style argument zero to the bare name: "/usr/bin/zsh" and "-zsh" both
// give "zsh". A path ending in a slash gives an empty name, which matches no shell.
std::string_view program_name(std::string_view program) {
    size_t slash = program.rfind('/');
    std::string_view name = slash == std::string_view::npos ? program : program.substr(slash + 1);
    if (!name.empty() && name.front() == '-') name.remove_prefix(1);
    return name;
}

std::optional<std::string> take_variable(std::vector<std::string>& environment,
                                         std::string_view name) {
    for (auto it = environment.begin(); it != environment.end(); ++it) {
        if (entry_sets(*it, name)) {
            // Skips the name and its "=". The value is copied out before the erase destroys the
            // entry it came from.
            std::string value = it->substr(name.size() + 1);
            environment.erase(it);
            return value;
        }
    }
    return std::nullopt;
}

// The user's value moves to PIMLET_USER_<name>, where our start-up file finds and restores it.
void replace_variable(std::vector<std::string>& environment, const std::string& name,
                      const std::string& value) {
    // An inherited entry of this name, as when the program was itself started from one of its own
    // shells, would otherwise be restored as if it were the user's present value.
    take_variable(environment, "PIMLET_USER_" + name);
    if (auto previous = take_variable(environment, name)) {
        environment.push_back("PIMLET_USER_" + name + "=" + *previous);
    }
    environment.push_back(name + "=" + value);
}

// Compares whole contents byte for byte; a file that is absent or cannot be opened counts as
// different and so gets written.
bool has_content(const std::filesystem::path& file, std::string_view text) {
    std::ifstream existing(file, std::ios::binary);
    if (!existing) return false;
    std::stringstream current;
    current << existing.rdbuf();
    return current.str() == text;
}

// Written beside and renamed, so a shell starting meanwhile never reads half a file.
bool write_file(const std::filesystem::path& file, std::string_view text) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) return false;
    std::filesystem::path temporary = file;
    // The process id keeps two running instances from writing to the same temporary file.
    temporary += "." + std::to_string(getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        // Flushing here brings a full disk to light before the rename can replace a good file.
        if (!out.flush()) return false;
    }
    std::filesystem::rename(temporary, file, error);
    return !error;
}

std::string_view directory_name(IntegratedShell shell) {
    switch (shell) {
        case IntegratedShell::bash:
            return "bash";
        case IntegratedShell::zsh:
            return "zsh";
        case IntegratedShell::fish:
            return "fish";
    }
    return "other";
}

}  // namespace

std::optional<IntegratedShell> integrated_shell_of(std::string_view program) {
    std::string_view name = program_name(program);
    if (name == "bash") return IntegratedShell::bash;
    if (name == "zsh") return IntegratedShell::zsh;
    if (name == "fish") return IntegratedShell::fish;
    return std::nullopt;
}

std::optional<std::string> install_shell_integration(IntegratedShell shell,
                                                     const std::string& data_directory) {
    std::filesystem::path directory =
        std::filesystem::path(data_directory) / "shell-integration" / directory_name(shell);
    for (const IntegrationFile& file : integration_files(shell)) {
        std::filesystem::path path = directory / file.path;
        if (!has_content(path, file.text) && !write_file(path, file.text)) return std::nullopt;
    }
    return directory.string();
}

void add_shell_integration(LaunchPlan& plan, IntegratedShell shell, const std::string& directory) {
    auto& environment = plan.environment;
    switch (shell) {
        case IntegratedShell::bash:
            // Long options come before the single-letter ones.
            plan.arguments = {"--posix", "-l"};
            replace_variable(environment, "ENV", directory + "/pimlet.bash");
            return;
        case IntegratedShell::zsh:
            replace_variable(environment, "ZDOTDIR", directory);
            return;
        case IntegratedShell::fish: {
            std::string data_dirs = directory;
            data_dirs += ':';
            bool inherited = false;
            for (const auto& entry : environment) {
                // The prefix is 14 characters long, so an entry with nothing after the "=" counts
                // as unset and gets the defaults.
                if (entry.starts_with("XDG_DATA_DIRS=") && entry.size() > 14) {
                    data_dirs += entry.substr(14);
                    inherited = true;
                }
            }
            // Once the variable is set, fish no longer applies its own defaults, so they must be
            // spelled out. With directory "/d/fish" the result is
            // "/d/fish:/usr/local/share:/usr/share".
            if (!inherited) data_dirs += kDefaultDataDirs;
            replace_variable(environment, "XDG_DATA_DIRS", data_dirs);
            return;
        }
    }
}

}  // namespace pimlet
