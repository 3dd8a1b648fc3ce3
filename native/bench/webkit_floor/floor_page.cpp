/*
 * Serves a two-file page from memory under a custom scheme. Registering the scheme installs
 * serve() on a web context, and WebKit then calls it for the HTML and for the script the HTML
 * names. Registration has to come before a view on that context loads the page.
 */
#include "floor_page.h"

#include <cstring>
#include <string_view>

namespace pimlet::bench {
namespace {

constexpr std::string_view kIndexHtml = R"(<!doctype html>
<html lang="en">
  <head><meta charset="UTF-8" /><title>Floor</title></head>
  <body>
    <main id="floor">floor</main>
    <script src="floor.js"></script>
  </body>
</html>
)";

// Marks the page ready as soon as its script runs; the benchmark driver does the rest through
// the same bridge and event names the app's page uses.
constexpr std::string_view kFloorJs = R"(document.documentElement.dataset.ready = "1";
)";

void serve(WebKitURISchemeRequest* request, gpointer) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    std::string_view body;
    const char* mime = nullptr;
    if (path != nullptr && std::strcmp(path, "/index.html") == 0) {
        body = kIndexHtml;
        mime = "text/html";
    } else if (path != nullptr && std::strcmp(path, "/floor.js") == 0) {
        body = kFloorJs;
        mime = "text/javascript";
    } else {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
        webkit_uri_scheme_request_finish_error(request, error);
        // finish_error does not take over the error, so it is freed here.
        g_error_free(error);
        return;
    }
    // The stream reads the bytes in place, without copying or freeing them, which works because
    // both bodies are string literals that live as long as the program.
    GInputStream* stream =
        g_memory_input_stream_new_from_data(body.data(), static_cast<gssize>(body.size()), nullptr);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(body.size()), mime);
    g_object_unref(stream);
}

}  // namespace

void register_floor_scheme(WebKitWebContext* context) {
    webkit_web_context_register_uri_scheme(context, kFloorScheme, serve, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, kFloorScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kFloorScheme);
}

}  // namespace pimlet::bench
