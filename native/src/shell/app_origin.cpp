/*
 * Reduces an address to its origin by scanning the text, and decides from that what a navigation
 * may do. The address is cut into scheme and authority, both are checked and lowered, and the
 * result is compared with the app's own origin. A target that yields no origin is refused.
 */
#include "shell/app_origin.h"

#include <algorithm>
#include <cctype>

namespace pimlet::shell {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool is_scheme_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

}  // namespace

std::optional<std::string> origin_of(std::string_view uri) {
    const auto colon = uri.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    const auto scheme = uri.substr(0, colon);
    if (!std::isalpha(static_cast<unsigned char>(scheme.front())) ||
        !std::ranges::all_of(scheme, is_scheme_char)) {
        return std::nullopt;
    }
    auto rest = uri.substr(colon + 1);
    if (!rest.starts_with("//")) return std::nullopt;
    rest.remove_prefix(2);
    const auto authority = rest.substr(0, rest.find_first_of("/?#\\"));
    // User info makes "pimlet://app@elsewhere/" look like the app to a careless reader.
    if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;
    if (std::ranges::any_of(authority, [](unsigned char c) { return c <= 0x20 || c >= 0x7f; })) {
        return std::nullopt;
    }
    return lower(scheme) + "://" + lower(authority);
}

// `origin` must already have the form origin_of gives, lower case and without a trailing slash,
// because the two are compared byte for byte.
bool is_same_origin(std::string_view uri, std::string_view origin) {
    const auto found = origin_of(uri);
    return found && *found == origin;
}

NavigationVerdict judge_navigation(std::string_view target, std::string_view app_origin) {
    // This test comes first so that an app living at an http address keeps its own pages in the
    // view.
    if (is_same_origin(target, app_origin)) return NavigationVerdict::allow;
    const auto origin = origin_of(target);
    if (origin && (origin->starts_with("http://") || origin->starts_with("https://"))) {
        return NavigationVerdict::open_externally;
    }
    return NavigationVerdict::refuse;
}

}  // namespace pimlet::shell
