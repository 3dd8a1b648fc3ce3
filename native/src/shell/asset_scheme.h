#pragma once

#include <webkit2/webkit2.h>

namespace pimlet::shell {

inline constexpr const char* kAppScheme = "pimlet";
inline constexpr const char* kAppRoot = "pimlet://app/";

// Serves the front end built into the executable at pimlet://app/..., with its MIME types and
// the content security policy, and marks the scheme secure so pages get a secure context.
void register_asset_scheme(WebKitWebContext* context);

}  // namespace pimlet::shell
