/*
 * Narrows a list of terminal roots to those whose process has a child. has_child looks through the
 * process's threads under /proc and stops at the first non-empty children file, and
 * roots_with_children reads its empty answer as "keep".
 */
#include "services/roots_with_children.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

namespace pimlet {
namespace {

// Whether any thread of the process has a child; empty when /proc cannot tell.
std::optional<bool> has_child(uint32_t pid) {
    std::error_code error;
    std::filesystem::directory_iterator tasks("/proc/" + std::to_string(pid) + "/task", error);
    if (error) return std::nullopt;
    bool read_any = false;
    for (const auto& task : tasks) {
        std::ifstream children(task.path() / "children");
        // A thread can end between the listing and the open, so one unreadable file decides
        // nothing.
        if (!children) continue;
        read_any = true;
        char first = 0;
        if (children.get(first)) return true;
    }
    if (!read_any) return std::nullopt;
    return false;
}

}  // namespace

TerminalRoots roots_with_children(const TerminalRoots& roots) {
    TerminalRoots kept;
    for (const auto& root : roots) {
        if (has_child(root.second).value_or(true)) kept.push_back(root);
    }
    return kept;
}

}  // namespace pimlet
