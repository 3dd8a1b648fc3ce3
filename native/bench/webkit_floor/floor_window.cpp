/*
 * Shows a page in a bare WebKit window and, when the page asks, pushes terminal-like events into
 * it as fast as a limit on unfinished scripts allows. A "floor.push" message reaches
 * on_script_message, which hands its numbers to start_push; push_more then evaluates one script
 * per event. Each completion comes back through on_evaluated, which frees a place and calls
 * push_more again until none remain. The counters need no lock, because the callbacks run on the
 * GTK main loop. Closing the view destroys the window, which ends that loop.
 */
#include "floor_window.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "shell/bridge_relay.h"
#include "shell/event_script.h"

namespace pimlet::bench {
namespace {

// What `cat` of a text file looks like coming out of a terminal: 78 characters and CR LF.
std::string terminal_text(size_t size) {
    // The line is 80 bytes and the last copy is cut to fit: a size of 65536 gives 819 whole lines
    // and the first 16 characters of another.
    constexpr std::string_view kLine =
        "the quick brown fox jumps over the lazy dog while the build runs on and on....\r\n";
    std::string text;
    text.reserve(size);
    while (text.size() < size)
        text.append(kLine.substr(0, std::min(kLine.size(), size - text.size())));
    return text;
}

// Reads a numeric property that the page may have left out. A missing one arrives as undefined, so
// it yields the fallback, as do other non-numbers, negative values and NaN; fractions are cut off.
size_t number_property(JSCValue* object, const char* name, size_t fallback) {
    JSCValue* value = jsc_value_object_get_property(object, name);
    size_t result = fallback;
    if (jsc_value_is_number(value)) {
        const double number = jsc_value_to_double(value);
        if (number >= 0) result = static_cast<size_t>(number);
    }
    g_object_unref(value);
    return result;
}

}  // namespace

FloorWindow::FloorWindow(WebKitWebContext* context, bool automation) {
    // The handler and the relay must be in place before the page loads below, since the relay is
    // injected at document start.
    content_manager_ = webkit_user_content_manager_new();
    // The same delivery as the app's page: the handler in its own world, reached by the relay.
    webkit_user_content_manager_register_script_message_handler_with_reply(
        content_manager_, "pimlet", shell::kBridgeWorld);
    WebKitUserScript* relay = webkit_user_script_new_for_world(
        std::string(shell::bridge_relay_script()).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, shell::kBridgeWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_manager_, relay);
    webkit_user_script_unref(relay);
    g_signal_connect(content_manager_, "script-message-with-reply-received::pimlet",
                     G_CALLBACK(on_script_message), this);
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                         "user-content-manager", content_manager_,
                                         "is-controlled-by-automation", automation, nullptr));
    // The new view has a floating reference, which the container takes over below. This extra one
    // belongs to FloorWindow and keeps view_ valid after the window is destroyed, until the
    // destructor releases it.
    g_object_ref(view_);
    g_signal_connect(view_, "close", G_CALLBACK(on_view_close), this);

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), "Floor");
    gtk_window_set_default_size(GTK_WINDOW(window_), 1100, 700);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), nullptr);
    webkit_web_view_load_uri(view_, "floor://bench/index.html");
    gtk_widget_show_all(window_);
}

FloorWindow::~FloorWindow() {
    // The view holds the manager too, so the manager can outlive the unref below; without this its
    // signal could still call into a destroyed FloorWindow.
    g_signal_handlers_disconnect_by_data(content_manager_, this);
    g_object_unref(view_);
    g_object_unref(content_manager_);
}

gboolean FloorWindow::on_script_message(WebKitUserContentManager*, JSCValue* value,
                                        WebKitScriptMessageReply* reply, gpointer self) {
    JSCValue* cmd = jsc_value_object_get_property(value, "cmd");
    if (jsc_value_is_string(cmd)) {
        gchar* name = jsc_value_to_string(cmd);
        if (g_strcmp0(name, "floor.push") == 0) {
            JSCValue* args = jsc_value_object_get_property(value, "args");
            if (jsc_value_is_object(args)) {
                static_cast<FloorWindow*>(self)->start_push(number_property(args, "count", 0),
                                                            number_property(args, "size", 65536),
                                                            number_property(args, "inflight", 1));
            }
            g_object_unref(args);
        }
        g_free(name);
    }
    g_object_unref(cmd);
    // Sent for any command, known or not. For a push it means that the first events are under way,
    // not that the page has received them all.
    JSCValue* answer = jsc_value_new_from_json(jsc_value_get_context(value), "{\"ok\":null}");
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    return TRUE;
}

// Replaces the text and counts of an earlier push but leaves inflight_ alone: scripts still
// running will each lower it when they finish, so a reset would spoil the count.
void FloorWindow::start_push(size_t count, size_t size, size_t inflight) {
    event_text_ = terminal_text(size);
    sent_ = 0;
    remaining_ = count;
    // With a limit of 0 the loop in push_more would never send anything.
    inflight_limit_ = std::max<size_t>(inflight, 1);
    push_more();
}

// Fills the free places and returns. With a count of 5 and a limit of 2, the first call sends two
// events and each completion sends one more until all five are out.
void FloorWindow::push_more() {
    while (remaining_ > 0 && inflight_ < inflight_limit_) {
        --remaining_;
        ++inflight_;
        // Every event's text differs, as a terminal's output does: WebKit would otherwise reuse
        // the compiled script and the page would do less work than the app's page.
        std::string text = event_text_;
        const std::string serial = std::to_string(++sent_) + " ";
        // Overwrites the start and keeps the length: event 1 turns "the quick" into "1 e quick". A
        // text shorter than the serial takes just as much of it as fits.
        text.replace(0, std::min(serial.size(), text.size()), serial, 0, text.size());
        const std::string script =
            "window.dispatchEvent(new CustomEvent(\"pimlet-event\",{detail:" +
            shell::event_detail_json("pty-output", {{"id", "floor"}, {"data", std::move(text)}}) +
            "}));";
        // The null world name means the page's own world, where its listeners live. dispatchEvent
        // runs them before it returns, so an event holds its place until they are done.
        webkit_web_view_evaluate_javascript(view_, script.data(),
                                            static_cast<gssize>(script.size()), nullptr, nullptr,
                                            nullptr, on_evaluated, this);
    }
}

void FloorWindow::on_evaluated(GObject* view, GAsyncResult* result, gpointer self) {
    auto* floor = static_cast<FloorWindow*>(self);
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
    // A failed script gives null here. It still frees its place below, so one failure does not
    // stall the push.
    if (value != nullptr) g_object_unref(value);
    // Must come before push_more: with a limit of 1 the loop would otherwise find no free place
    // and the push would stop.
    --floor->inflight_;
    floor->push_more();
}

void FloorWindow::on_view_close(WebKitWebView*, gpointer self) {
    gtk_widget_destroy(static_cast<FloorWindow*>(self)->window_);
}

void FloorWindow::on_destroy(GtkWidget*, gpointer) { gtk_main_quit(); }

}  // namespace pimlet::bench
