#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "support/data_directory.h"

namespace pimlet::shell {

using pimlet::kApplicationId;

// Creates the folder and its missing parents with mode 0700 and makes the folder itself 0700.
[[nodiscard]] std::expected<void, std::string> ensure_private_directory(
    const std::filesystem::path& folder);

}  // namespace pimlet::shell
