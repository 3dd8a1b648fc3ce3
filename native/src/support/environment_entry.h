#pragma once

#include <string_view>

namespace pimlet {

// Whether `entry`, an environment entry ("NAME=value"), sets the variable `name`.
[[nodiscard]] constexpr bool entry_sets(std::string_view entry, std::string_view name) {
    return entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=';
}

}  // namespace pimlet
