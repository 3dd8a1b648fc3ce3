#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pimlet::shell {

// "scheme://host[:port]" in lower case, or empty for an address that has no such origin
// (about:, data:, an authority with user info, a malformed address).
[[nodiscard]] std::optional<std::string> origin_of(std::string_view uri);

[[nodiscard]] bool is_same_origin(std::string_view uri, std::string_view origin);

enum class NavigationVerdict {
    allow,            // a page of the app itself
    open_externally,  // an http or https link: the default browser gets it, the view stays
    refuse,
};

// What a web view does with a navigation to `target` while the app lives at `app_origin`.
[[nodiscard]] NavigationVerdict judge_navigation(std::string_view target,
                                                 std::string_view app_origin);

}  // namespace pimlet::shell
