#include "services/process_tree.h"

#include <algorithm>
#include <array>
#include <span>
#include <unordered_map>
#include <unordered_set>

namespace pimlet {
namespace {

constexpr uint64_t kMinimumPortlessUptimeSecs = 2;
constexpr std::array<std::string_view, 2> kScannerTools = {"ps", "lsof"};
constexpr std::array<std::string_view, 4> kShells = {"sh", "bash", "zsh", "fish"};

using ChildrenIndex = std::unordered_map<uint32_t, std::vector<size_t>>;

ChildrenIndex index_children(const std::vector<ProcessRow>& processes) {
    ChildrenIndex children;
    for (size_t row = 0; row < processes.size(); ++row) {
        children[processes[row].parent_pid].push_back(row);
    }
    return children;
}

bool is_one_of(std::string_view name, std::span<const std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

void walk_root(const std::string& terminal_id, uint32_t shell_pid,
               const std::vector<ProcessRow>& processes, const ChildrenIndex& children,
               const ListenerTable& listeners, std::vector<DetectedProcess>& found) {
    std::vector<uint32_t> stack = {shell_pid};
    // ps reads the process table one process at a time, so a pid reused during the read can make
    // a cycle of parents; each pid's children are walked once so the walk always ends.
    std::unordered_set<uint32_t> walked = {shell_pid};
    while (!stack.empty()) {
        uint32_t parent = stack.back();
        stack.pop_back();
        auto entry = children.find(parent);
        if (entry == children.end()) continue;
        for (size_t row : entry->second) {
            const ProcessRow& child = processes[row];
            if (walked.insert(child.pid).second) stack.push_back(child.pid);

            std::string_view name = program_name(child.command_line);
            if (is_one_of(name, kScannerTools)) continue;
            auto listening = listeners.find(child.pid);
            std::vector<uint16_t> ports =
                listening == listeners.end() ? std::vector<uint16_t>{} : listening->second;
            bool listed = is_one_of(name, kShells)
                              ? !ports.empty()
                              : !ports.empty() || child.uptime_secs >= kMinimumPortlessUptimeSecs;
            if (!listed) continue;
            found.push_back(DetectedProcess{
                .pid = child.pid,
                .source_tab_id = terminal_id,
                .command = std::string(name),
                .full_command = child.command_line,
                .ports = std::move(ports),
                .uptime_secs = child.uptime_secs,
                .process_group = child.process_group,
            });
        }
    }
}

}  // namespace

std::string_view program_name(std::string_view command_line) {
    std::string_view first_word = command_line.substr(0, command_line.find(' '));
    size_t slash = first_word.rfind('/');
    return slash == std::string_view::npos ? first_word : first_word.substr(slash + 1);
}

std::vector<DetectedProcess> find_terminal_processes(const TerminalRoots& roots,
                                                     const std::vector<ProcessRow>& processes,
                                                     const ListenerTable& listeners) {
    const ChildrenIndex children = index_children(processes);
    std::vector<DetectedProcess> found;
    for (const auto& [terminal_id, shell_pid] : roots) {
        walk_root(terminal_id, shell_pid, processes, children, listeners, found);
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.pid < b.pid; });
    auto duplicates = std::unique(found.begin(), found.end(),
                                  [](const auto& a, const auto& b) { return a.pid == b.pid; });
    found.erase(duplicates, found.end());
    return found;
}

}  // namespace pimlet
