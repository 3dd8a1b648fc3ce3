#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string_view>

namespace pimlet::shell {

inline constexpr const char* kAppScheme = "pimlet";
inline constexpr const char* kAppRoot = "pimlet://app/";

// Requests under one folder of the app's origin that are not the front end's files: `serve`
// gets the request and the rest of its path after the folder, and finishes the request.
struct SchemeRoute {
    std::string_view folder;  // "/transcripts/"
    std::function<void(WebKitURISchemeRequest*, std::string_view rest)> serve;
};

// Serves the front end built into the executable at pimlet://app/..., with its MIME types and
// the content security policy, and `route`'s folder through it; marks the scheme secure so
// pages get a secure context.
void register_asset_scheme(WebKitWebContext* context, SchemeRoute route);

}  // namespace pimlet::shell
