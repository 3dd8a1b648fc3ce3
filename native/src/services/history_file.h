#pragma once

#include <optional>
#include <string>

namespace pimlet {

// The whole content of a file, read in one go; nothing when it cannot be opened or read
// (missing, unreadable, a directory).
[[nodiscard]] std::optional<std::string> read_history_file(const std::string& path);

}  // namespace pimlet
