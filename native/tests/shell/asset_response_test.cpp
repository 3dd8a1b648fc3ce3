/*
 * Covers what is decided when the app's own pages and assets are served: the content type taken
 * from a path's extension, the resource a request path leads to, and the content security policy.
 * The path mapping refuses a doubtful path outright instead of tidying it up, so nothing outside
 * the web folder can be named.
 */
#include "shell/asset_response.h"

#include <gtest/gtest.h>

namespace pimlet::shell {
namespace {

TEST(MimeType, FollowsTheExtension) {
    // Case does not matter (photo.JPG), and a dot counts only in the last segment: in
    // /assets.d/file it belongs to the folder, so the type falls back to application/octet-stream.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/index.html", "text/html"},
        {"/assets/index-4f2a.js", "text/javascript"},
        {"/assets/index-4f2a.css", "text/css"},
        {"/pimlet-wordmark.svg", "image/svg+xml"},
        {"/gum/idle.png", "image/png"},
        {"/gum/photo.JPG", "image/jpeg"},
        {"/fonts/GeistMono.woff2", "font/woff2"},
        {"/fonts/Fredoka.ttf", "font/ttf"},
        {"/assets/data.json", "application/json"},
        {"/assets/noextension", "application/octet-stream"},
        {"/assets.d/file", "application/octet-stream"},
        {"/a.exe", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases) EXPECT_EQ(mime_type_for(path), type) << path;
}

TEST(ResourcePath, MapsAppAddressesIntoTheFrontEndFolderOnly) {
    // An empty path and "/" both mean index.html. Dot segments are refused even when harmless
    // (/./index.html) or percent-encoded, as are empty segments and backslashes.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"/", "/com/tollen/pimlet/web/index.html"},
        {"", "/com/tollen/pimlet/web/index.html"},
        {"/index.html", "/com/tollen/pimlet/web/index.html"},
        {"/assets/app.js", "/com/tollen/pimlet/web/assets/app.js"},
        {"/../icons/16.png", std::nullopt},
        {"/assets/../../x", std::nullopt},
        {"/./index.html", std::nullopt},
        {"//index.html", std::nullopt},
        {"/assets/", std::nullopt},
        {"/%2e%2e/icons/16.png", std::nullopt},
        {"/a\\b", std::nullopt},
        {"index.html", std::nullopt},
    };
    for (const auto& [path, resource] : cases) EXPECT_EQ(resource_path_for(path), resource) << path;
}

TEST(ContentSecurityPolicy, AllowsOnlyTheAppsOwnCodeAndInlineStyleAttributes) {
    const std::string policy(content_security_policy());
    // The semicolon after script-src 'self' and style-src 'self' is part of the match: it shows
    // that 'self' ends the source list, so a further source added there fails the test.
    for (const char* directive :
         {"default-src 'none'", "script-src 'self';", "style-src 'self';",
          "style-src-attr 'unsafe-inline'", "font-src 'self'", "frame-src 'none'",
          "object-src 'none'", "frame-ancestors 'none'", "connect-src 'self'"}) {
        EXPECT_NE(policy.find(directive), std::string::npos) << directive;
    }
    // Searched for in the whole policy, whatever the directive. "http:" does not occur inside
    // "https:", so both are listed.
    for (const char* forbidden : {"unsafe-eval", "http:", "https:", "ws:", "*"}) {
        EXPECT_EQ(policy.find(forbidden), std::string::npos) << forbidden;
    }
    // 'unsafe-inline' only for style attributes, never for scripts or style elements.
    EXPECT_EQ(policy.find("'unsafe-inline'"), policy.rfind("'unsafe-inline'"));
}

}  // namespace
}  // namespace pimlet::shell
