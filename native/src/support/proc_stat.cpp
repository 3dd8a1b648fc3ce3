/*
 * Reads a process's stat line into a stack buffer and picks the fields out by their order after
 * the command name. The two small readers share one view and each consumes what it has taken, so
 * they must be called in the order of the file.
 */
#include "support/proc_stat.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>

namespace pimlet {
namespace {

// Moves past one space-separated field; false when the text ends first.
bool read_state(std::string_view& rest, char& state) {
    size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) return false;
    state = rest[start];
    rest.remove_prefix(start + 1);
    return true;
}

bool read_number(std::string_view& rest, pid_t& number) {
    size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) return false;
    rest.remove_prefix(start);
    auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
    if (error != std::errc()) return false;
    rest.remove_prefix(static_cast<size_t>(end - rest.data()));
    return true;
}

}  // namespace

std::optional<ProcStat> parse_proc_stat(std::string_view text) {
    // For "7 (a) b) S 1 7 7" the last parenthesis leaves " S 1 7 7".
    size_t close = text.rfind(')');
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view rest = text.substr(close + 1);
    ProcStat stat;
    // Read only to step over it: the session comes after the group.
    pid_t group = 0;
    // state, ppid, pgrp, session
    if (!read_state(rest, stat.state) || !read_number(rest, stat.parent) ||
        !read_number(rest, group) || !read_number(rest, stat.session)) {
        return std::nullopt;
    }
    return stat;
}

std::optional<ProcStat> read_proc_stat(pid_t pid) {
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // The wanted fields stand near the start, so a line cut off at this size still parses.
    char buffer[1024];
    ssize_t n;
    do {
        n = ::read(fd, buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    // The process can end between open and read; a failed read then counts as no process.
    if (n <= 0) return std::nullopt;
    return parse_proc_stat(std::string_view(buffer, static_cast<size_t>(n)));
}

}  // namespace pimlet
