#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace pimlet {

inline constexpr std::string_view kOpenUrlRefusal =
    "open_url accepts only http and https addresses";

// Longer addresses are refused: no browser takes them, and an argument this long may not even
// reach one.
inline constexpr size_t kMaxUrlBytes = 32 * 1024;

// An address that starts with "http://" or "https://" (in any case), has something after it,
// holds no space or control character and is at most kMaxUrlBytes long.
[[nodiscard]] bool is_openable_url(std::string_view url);

// Hands an http or https address to the desktop's default browser: starts xdg-open directly and
// detached, and answers once it runs, without waiting for it. Any other address is refused with
// an error text and nothing is started.
[[nodiscard]] std::expected<void, std::string> open_url(std::string_view url);

}  // namespace pimlet
