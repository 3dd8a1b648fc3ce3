#include "services/process_ancestry.h"

#include <algorithm>

#include "support/proc_stat.h"

namespace pimlet {

bool descends_from_terminal(uint32_t pid, const TerminalRoots& roots) {
    auto is_root = [&](uint32_t candidate) {
        return std::ranges::any_of(roots,
                                   [&](const auto& root) { return root.second == candidate; });
    };
    if (pid == 0 || is_root(pid)) return false;
    // A parent's pid need not be lower than its child's once pids wrap, so the walk is bounded
    // by its length: no chain of processes is this deep.
    constexpr int kMaxDepth = 4096;
    auto current = static_cast<pid_t>(pid);
    for (int depth = 0; depth < kMaxDepth && current > 1; ++depth) {
        auto stat = read_proc_stat(current);
        if (!stat) return false;
        if (is_root(static_cast<uint32_t>(stat->parent))) return true;
        current = stat->parent;
    }
    return false;
}

}  // namespace pimlet
