#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pimlet::shell {

// Where the front end's files sit inside the executable's resources.
inline constexpr std::string_view kWebResourcePrefix = "/com/tollen/pimlet/web";

// The MIME type served for a file, from its extension; unknown types are opaque bytes.
[[nodiscard]] std::string_view mime_type_for(std::string_view path);

// The policy sent with every page: only the app's own scripts, styles and fonts, no inline
// scripts, no eval, no frames, no remote connections; inline style attributes stay allowed
// because the output renderer colours its spans with them.
[[nodiscard]] std::string_view content_security_policy();

// The resource path for the path part of an app address ("/" is the page), or empty for a
// path that tries to leave the front end's folder.
[[nodiscard]] std::optional<std::string> resource_path_for(std::string_view uri_path);

}  // namespace pimlet::shell
