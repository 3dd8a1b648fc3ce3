#pragma once

#include <expected>
#include <string>

namespace pimlet {

// Shows a folder in the desktop's file manager: xdg-open started directly and detached with the
// folder's absolute, resolved path. Anything that is not an existing folder is refused with an
// error text and nothing is started.
[[nodiscard]] std::expected<void, std::string> open_folder(const std::string& path);

}  // namespace pimlet
