/*
 * Holds the decisions behind serving the front end, free of any WebKit types: which resource an
 * address path names, which content type goes with it and which policy accompanies it. The
 * functions keep no state and can be called in any order.
 */
#include "shell/asset_response.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace pimlet::shell {

std::string_view mime_type_for(std::string_view path) {
    // The array size must follow the entries: too small a number does not compile, while too large
    // a one leaves empty pairs, which match nothing because an extension here has at least its
    // dot.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 20> kTypes{{
        {".html", "text/html"},        {".js", "text/javascript"},
        {".mjs", "text/javascript"},   {".css", "text/css"},
        {".json", "application/json"}, {".map", "application/json"},
        {".svg", "image/svg+xml"},     {".png", "image/png"},
        {".jpg", "image/jpeg"},        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},         {".webp", "image/webp"},
        {".ico", "image/x-icon"},      {".woff", "font/woff"},
        {".woff2", "font/woff2"},      {".ttf", "font/ttf"},
        {".otf", "font/otf"},          {".wasm", "application/wasm"},
        {".txt", "text/plain"},        {".webmanifest", "application/manifest+json"},
    }};
    // The dot is searched for in the last segment only, so "/v1.2/readme" has no extension and
    // falls through to opaque bytes. "/app.min.JS" yields ".JS", lowered to ".js".
    const auto slash = path.rfind('/');
    const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        std::string extension(name.substr(dot));
        std::ranges::transform(extension, extension.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        for (const auto& [suffix, type] : kTypes) {
            if (extension == suffix) return type;
        }
    }
    return "application/octet-stream";
}

// Anything not named falls back to default-src and is denied. base-uri, form-action and
// frame-ancestors have no such fallback, so dropping one of them would lift that restriction. Each
// literal but the last must keep its "; ", since the pieces join into one header value.
std::string_view content_security_policy() {
    return "default-src 'none'; "
           "script-src 'self'; "
           "style-src 'self'; "
           "style-src-attr 'unsafe-inline'; "
           "font-src 'self'; "
           "img-src 'self' data: blob:; "
           "media-src 'self'; "
           "connect-src 'self'; "
           "manifest-src 'self'; "
           "worker-src 'none'; "
           "frame-src 'none'; "
           "child-src 'none'; "
           "object-src 'none'; "
           "base-uri 'none'; "
           "form-action 'none'; "
           "frame-ancestors 'none'";
}

std::optional<std::string> resource_path_for(std::string_view uri_path) {
    if (uri_path.empty() || uri_path == "/") return std::string(kWebResourcePrefix) + "/index.html";
    if (!uri_path.starts_with('/')) return std::nullopt;
    // Each segment must be a plain name: no "..", no ".", no empty segments, no backslashes.
    size_t start = 1;
    // For "/assets/app.js" the segments are [1,7) and [8,14), then start becomes 15 and the loop
    // ends. The <= lets a trailing slash produce one last empty segment, so "/assets/" is refused.
    // Percent signs are refused because nothing here decodes them, so "%2e%2e" cannot stand in for
    // "..".
    while (start <= uri_path.size()) {
        auto end = uri_path.find('/', start);
        if (end == std::string_view::npos) end = uri_path.size();
        const auto segment = uri_path.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == ".." ||
            segment.find('\\') != std::string_view::npos ||
            segment.find('%') != std::string_view::npos) {
            return std::nullopt;
        }
        start = end + 1;
    }
    return std::string(kWebResourcePrefix) + std::string(uri_path);
}

}  // namespace pimlet::shell
