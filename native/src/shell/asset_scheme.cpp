/*
 * Answers WebKit's requests for the app's own scheme. A request is first held to the app's root,
 * then offered to the route's folder, and otherwise looked up among the resources compiled into
 * the executable. Each path through the handler finishes the request or passes that duty to the
 * route.
 */
#include "shell/asset_scheme.h"

#include <string>

#include "shell/asset_response.h"

namespace pimlet::shell {
namespace {

// WebKit does not take ownership of the error, so it is freed here after the request is finished.
void fail(WebKitURISchemeRequest* request, const char* message) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    // Only the one host exists: anything else is a different origin pretending to be ours.
    if (!g_str_has_prefix(uri, kAppRoot)) {
        fail(request, "not found");
        return;
    }
    const char* path = webkit_uri_scheme_request_get_path(request);
    const auto* route = static_cast<const SchemeRoute*>(data);
    // The route comes before the resource lookup, so its folder hides any front end file of the
    // same path. With the folder "/transcripts/", a request for "/transcripts/a" hands over "a".
    if (path != nullptr && std::string_view(path).starts_with(route->folder)) {
        route->serve(request, std::string_view(path).substr(route->folder.size()));
        return;
    }
    const auto resource = resource_path_for(path != nullptr ? path : "/");
    if (!resource) {
        fail(request, "not found");
        return;
    }
    GBytes* bytes =
        g_resources_lookup_data(resource->c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (bytes == nullptr) {
        fail(request, "not found");
        return;
    }
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    // The string views are copied into strings because the C calls need a terminating null.
    const std::string mime(mime_type_for(*resource));
    webkit_uri_scheme_response_set_content_type(response, mime.c_str());
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    const std::string policy(content_security_policy());
    soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    // no-store tells the web view to keep no copy, so a later load asks this handler again.
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    soup_message_headers_append(headers, "Content-Type", mime.c_str());
    // The response takes over the headers, which is why they are not released below with the other
    // objects.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    // These drop only the local references: the response holds the stream, and the stream holds
    // the bytes, for as long as WebKit still reads.
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

}  // namespace

// The context owns the heap copy of the route and deletes it through the callback. The route's
// folder is only a view, so the text it points to must live as long as the context.
void register_asset_scheme(WebKitWebContext* context, SchemeRoute route) {
    webkit_web_context_register_uri_scheme(
        context, kAppScheme, serve, new SchemeRoute(std::move(route)),
        [](gpointer data) { delete static_cast<SchemeRoute*>(data); });
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
}

}  // namespace pimlet::shell
