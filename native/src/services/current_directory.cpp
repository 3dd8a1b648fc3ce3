/*
 * Finds a process's directory by reading its "cwd" link under /proc; any failure to read it gives
 * nothing.
 */
#include "services/current_directory.h"

#include <filesystem>
#include <system_error>

namespace pimlet {

std::optional<std::string> current_directory_of(uint32_t pid) {
    std::error_code error;
    auto target = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/cwd", error);
    if (error) return std::nullopt;
    return target.string();
}

}  // namespace pimlet
