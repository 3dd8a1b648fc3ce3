#include <cstdint>
#include <limits>

#include "services/process_scanner.h"
#include "support/os_error.h"
#include "support/subprocess.h"

namespace pimlet {

std::expected<void, std::string> kill_process(uint32_t pid, bool force) {
    // kill(1) reads its operand as a signed pid: 0 would signal our own process group and
    // anything above INT32_MAX wraps to a negative pid, i.e. a process group or, for
    // 4294967295, every process we may signal.
    if (pid == 0 || pid > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
        return std::unexpected(std::string(kKillProcessRefusal));
    }
    auto run = run_program(
        {"kill", force ? "-9" : "-15", std::to_string(pid)},
        RunOptions{
            .cwd = std::nullopt, .capture = false, .environment = {}, .time_limit = std::nullopt});
    if (!run) return std::unexpected(os_error_text(run.error()));
    return {};
}

}  // namespace pimlet
