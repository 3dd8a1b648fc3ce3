/*
 * Creates a folder path one level at a time, then tightens the last folder's mode.
 */
#include "shell/data_directory.h"

#include <sys/stat.h>

#include <cerrno>

#include "support/os_error.h"

namespace pimlet::shell {

std::expected<void, std::string> ensure_private_directory(const std::filesystem::path& folder) {
    if (folder.empty()) return std::unexpected(std::string("no data directory: HOME is not set"));
    std::filesystem::path partial;
    for (const auto& part : folder) {
        partial /= part;
        // For "/a/b" this tries "/", "/a" and "/a/b"; levels that exist are passed over with their
        // modes unchanged.
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            return std::unexpected(failed_call_text("mkdir", errno));
        }
    }
    // An existing folder keeps its old mode through mkdir, so the mode is set explicitly.
    if (::chmod(folder.c_str(), 0700) != 0) {
        return std::unexpected(failed_call_text("chmod", errno));
    }
    return {};
}

}  // namespace pimlet::shell
