#pragma once

#include <string>

namespace pimlet {

// The canonical lower-case text form of a fresh random version-4 UUID.
[[nodiscard]] std::string new_terminal_id();

}  // namespace pimlet
