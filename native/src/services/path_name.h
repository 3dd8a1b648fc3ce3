#pragma once

#include <optional>
#include <string_view>

namespace pimlet {

// The last named component of a path: trailing "/" and "." components are passed over; a path
// that ends in "..", or has no named component ("/", "."), has none.
[[nodiscard]] std::optional<std::string_view> last_path_component(std::string_view path);

// The text after the last "." of a file name, as is; empty when the name has no "." or its only
// "." starts it (a hidden file such as ".profile").
[[nodiscard]] std::string_view file_extension(std::string_view name);

}  // namespace pimlet
