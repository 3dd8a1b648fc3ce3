#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pimlet {

// The process's current working directory, or nothing once it has ended (or may not be read).
[[nodiscard]] std::optional<std::string> current_directory_of(uint32_t pid);

}  // namespace pimlet
