// The page's requests for its tabs' kept transcripts, at pimlet://app/transcripts/<tab id>:
// GET answers the kept text (204 when none is kept), PUT keeps the request's body, DELETE
// forgets one, and DELETE of the folder itself forgets them all. They come as requests of the
// app's scheme rather than bridge calls so that a transcript of megabytes crosses as a body,
// never parsed or copied into JSON on the page's or the GTK main thread: the reading, writing
// and checking run on the disk writer's thread, in order with the stores' saves.
#include <cstring>
#include <memory>

#include "shell/shell_host.h"
#include "shell/transcript_store.h"

namespace pimlet::shell {
namespace {

// One reference to a request, finished and let go on the main thread.
struct HeldRequest {
    explicit HeldRequest(WebKitURISchemeRequest* borrowed)
        : request(static_cast<WebKitURISchemeRequest*>(g_object_ref(borrowed))) {}
    HeldRequest(const HeldRequest&) = delete;
    HeldRequest& operator=(const HeldRequest&) = delete;
    ~HeldRequest() {
        if (request != nullptr) g_object_unref(request);
    }
    WebKitURISchemeRequest* request;
};

struct Answer {
    int status = 204;
    std::string body;
};

void respond(WebKitURISchemeRequest* request, Answer answer) {
    const size_t size = answer.body.size();
    auto* text = new std::string(std::move(answer.body));
    GBytes* bytes = g_bytes_new_with_free_func(
        text->data(), size, [](gpointer t) { delete static_cast<std::string*>(t); }, text);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    const char* type = answer.status == 200 ? "application/json" : "text/plain; charset=utf-8";
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
    webkit_uri_scheme_response_set_content_type(response, type);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    soup_message_headers_append(headers, "Content-Type", type);
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

Answer failure(int status, std::string text) {
    return Answer{.status = status, .body = std::move(text)};
}

// The request's body, at most one byte past the cap so that a body too long is known as such.
std::expected<std::string, std::string> read_body(GInputStream* body) {
    std::string contents;
    if (body == nullptr) return contents;
    char buffer[65536];
    while (contents.size() <= TranscriptStore::kByteCap) {
        GError* error = nullptr;
        const gssize n = g_input_stream_read(body, buffer, sizeof buffer, nullptr, &error);
        if (n < 0) {
            std::string text = error != nullptr ? error->message : "cannot read the request";
            g_clear_error(&error);
            return std::unexpected(std::move(text));
        }
        if (n == 0) break;
        contents.append(buffer, static_cast<size_t>(n));
    }
    return contents;
}

}  // namespace

void ShellHost::serve_transcripts(WebKitURISchemeRequest* request, std::string_view rest) {
    // Only the app's own pages keep transcripts; a request from anything else gets nothing.
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    if (view == nullptr || !is_app_page(webkit_web_view_get_uri(view))) {
        respond(request, failure(403, "not an app page"));
        return;
    }
    const char* given_method = webkit_uri_scheme_request_get_http_method(request);
    const std::string method = given_method != nullptr ? given_method : "GET";
    const std::string id(rest);
    if (id.empty() ? method != "DELETE" : !TranscriptStore::is_valid_id(id)) {
        respond(request, failure(400, "invalid tab id: \"" + id + "\""));
        return;
    }
    if (method != "GET" && method != "PUT" && method != "DELETE") {
        respond(request, failure(405, "method not allowed: " + method));
        return;
    }
    auto held = std::make_shared<HeldRequest>(request);
    auto answer = std::make_shared<Answer>();
    GInputStream* body =
        method == "PUT" ? webkit_uri_scheme_request_get_http_body(request) : nullptr;
    auto stream = std::shared_ptr<GInputStream>(body, [](GInputStream* s) {
        if (s != nullptr) g_object_unref(s);
    });
    disk_writer_.submit(
        [store = transcripts_, method, id, answer, stream]() -> DiskWriter::Outcome {
            if (method == "GET") {
                auto loaded = store.load(id);
                if (!loaded) {
                    *answer = failure(500, loaded.error());
                } else if (loaded->contents) {
                    *answer = Answer{.status = 200, .body = std::move(*loaded->contents)};
                }
                return {};
            }
            DiskWriter::Outcome done;
            if (method == "DELETE") {
                done = id.empty() ? store.remove_all() : store.remove(id);
            } else {
                auto contents = read_body(stream.get());
                done = contents ? store.save(id, *contents)
                                : DiskWriter::Outcome(std::unexpected(contents.error()));
            }
            if (!done) *answer = failure(500, done.error());
            return done;
        },
        [this, held, answer](const DiskWriter::Outcome&) {
            queue_.post([held, answer] {
                respond(held->request, std::move(*answer));
                g_object_unref(std::exchange(held->request, nullptr));
            });
        });
}

}  // namespace pimlet::shell
