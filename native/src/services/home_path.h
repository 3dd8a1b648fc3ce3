#pragma once

#include <string>
#include <string_view>

namespace pimlet {

// Replaces a leading "~" by `home`, the rest appended as it is: "~" becomes home, "~/src" home +
// "/src" (and "~bob" home + "bob", the same rule the terminals use for their start directory).
// Without a home, or without a leading "~", the path comes back unchanged.
[[nodiscard]] std::string expand_home_tilde(std::string_view path, const char* home);

}  // namespace pimlet
