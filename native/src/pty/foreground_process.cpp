#include "pty/foreground_process.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

namespace pimlet {
namespace {

std::optional<std::string> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The kernel ends each argument with a NUL. The trailing ones go first, so they do not become
// spaces: "cat\0-n\0" becomes "cat -n".
std::string joined_arguments(std::string cmdline) {
    while (!cmdline.empty() && cmdline.back() == '\0') cmdline.pop_back();
    for (char& c : cmdline) {
        if (c == '\0') c = ' ';
    }
    return cmdline;
}

// The process is in front of this terminal, so /dev/tty (which getpass and sudo open) is it too.
bool is_terminal(const std::filesystem::path& process, unsigned long fd,
                 const std::string& terminal_path) {
    std::error_code error;
    auto target = std::filesystem::read_symlink(process / "fd" / std::to_string(fd), error);
    return !error && (target == terminal_path || target == "/dev/tty");
}

// /proc/<pid>/task/<tid>/syscall of a blocked thread reads "<number> <arg1> …" with the
// arguments in hexadecimal; a running thread reads "running". A read of the terminal waits for
// typed input; so does a select whose highest descriptor is the terminal, as line editors
// (readline at a shell's prompt or in a REPL, bash's `read -t`) wait before they read.
bool blocked_reading(const std::filesystem::path& task, const std::string& terminal_path,
                     const std::filesystem::path& process) {
    auto syscall_text = read_file(task / "syscall");
    if (!syscall_text) return false;
    std::istringstream fields(*syscall_text);
    std::string number;
    std::string first_argument;
    if (!(fields >> number >> first_argument)) return false;
    char* end = nullptr;
    unsigned long value = std::strtoul(first_argument.c_str(), &end, 16);
    if (end == first_argument.c_str()) return false;
    if (number == std::to_string(SYS_read)) return is_terminal(process, value, terminal_path);
    const bool selecting =
        number == std::to_string(SYS_select) || number == std::to_string(SYS_pselect6);
    return selecting && value > 0 && is_terminal(process, value - 1, terminal_path);
}

}  // namespace

std::optional<ForegroundProcess> describe_foreground_process(pid_t group,
                                                             const std::string& terminal_path) {
    const std::filesystem::path process = "/proc/" + std::to_string(group);
    auto comm = read_file(process / "comm");
    if (!comm) return std::nullopt;
    ForegroundProcess found;
    found.pid = group;
    found.name = comm->substr(0, comm->find('\n'));
    found.command_line = joined_arguments(read_file(process / "cmdline").value_or(""));
    found.reading_terminal = reads_terminal(group, terminal_path);
    return found;
}

bool reads_terminal(pid_t pid, const std::string& terminal_path) {
    const std::filesystem::path process = "/proc/" + std::to_string(pid);
    // Any of its threads: some programs read the terminal on a thread of their own.
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(process / "task", error)) {
        if (blocked_reading(task.path(), terminal_path, process)) return true;
    }
    return false;
}

bool waits_for_input(pid_t pid, const std::string& terminal_path, bool canonical) {
    if (canonical) return reads_terminal(pid, terminal_path);
    const std::filesystem::path process = "/proc/" + std::to_string(pid);
    return blocked_reading(process / "task" / std::to_string(pid), terminal_path, process);
}

}  // namespace pimlet
