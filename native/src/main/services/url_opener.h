#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace pimlet {

inline constexpr std::string_view kOpenUrlRefusal =
    "open_url accepts only http and https addresses";

// An address that starts with "http://" or "https://" (in any case), has something after it,
// and holds no space or control character.
[[nodiscard]] bool is_openable_url(std::string_view url);

// Hands an http or https address to the desktop's default browser (xdg-open, run directly).
// Any other address is refused with an error text and nothing is started.
[[nodiscard]] std::expected<void, std::string> open_url(std::string_view url);

}  // namespace pimlet
