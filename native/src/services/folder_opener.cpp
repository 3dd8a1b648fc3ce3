/*
 * Checks that an absolute path leads to an existing folder, then hands its canonical form to
 * xdg-open.
 */
#include "services/folder_opener.h"

#include <filesystem>

#include "support/os_error.h"
#include "support/subprocess.h"

namespace pimlet {

std::expected<void, std::string> open_folder(const std::string& path) {
    std::error_code error;
    const bool absolute = !path.empty() && path.front() == '/';
    // A relative path or one holding a NUL becomes an empty path, refused below before
    // is_directory runs. With the error argument, canonical reports a missing path there instead
    // of throwing.
    const std::filesystem::path resolved = absolute && path.find('\0') == std::string::npos
                                               ? std::filesystem::canonical(path, error)
                                               : std::filesystem::path();
    if (resolved.empty() || error || !std::filesystem::is_directory(resolved, error)) {
        return std::unexpected(path + " is not a folder");
    }
    // A resolved absolute path starts with "/", so xdg-open cannot take it for an option.
    auto started = start_detached({"xdg-open", resolved.string()});
    if (!started) return std::unexpected(os_error_text(started.error()));
    return {};
}

}  // namespace pimlet
