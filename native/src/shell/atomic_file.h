#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace pimlet::shell {

// Replaces `path` with `contents` so that a crash or power cut leaves the old file or the new
// one, never a mix: temporary file beside it, fsync, rename over, fsync of the folder.
// The file ends with mode 0600. Errors name the failed call and the system's text.
[[nodiscard]] std::expected<void, std::string> write_file_atomically(
    const std::filesystem::path& path, std::string_view contents);

// The whole file, or the failed call's text; a file that does not exist is not an error.
struct ReadResult {
    bool missing = false;
    std::string contents;
};
[[nodiscard]] std::expected<ReadResult, std::string> read_whole_file(
    const std::filesystem::path& path);

}  // namespace pimlet::shell
