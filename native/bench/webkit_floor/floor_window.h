#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstddef>
#include <string>

namespace pimlet::bench {

// One GTK window with one web view and nothing else the app has: the "pimlet" message handler
// answers {ok: null} on the main thread, and "floor.push" {count, size, inflight} also sends
// `count` "pty-output" events of `size` characters of terminal-like text to the page, through
// the script the app uses, keeping at most `inflight` evaluations queued.
class FloorWindow {
  public:
    FloorWindow(WebKitWebContext* context, bool automation);
    ~FloorWindow();
    FloorWindow(const FloorWindow&) = delete;
    FloorWindow& operator=(const FloorWindow&) = delete;

    [[nodiscard]] WebKitWebView* web_view() const { return view_; }

  private:
    void start_push(size_t count, size_t size, size_t inflight);
    void push_more();

    static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                                      WebKitScriptMessageReply* reply, gpointer self);
    static void on_evaluated(GObject* view, GAsyncResult* result, gpointer self);
    static void on_view_close(WebKitWebView*, gpointer self);
    static void on_destroy(GtkWidget*, gpointer);

    WebKitUserContentManager* content_manager_;
    WebKitWebView* view_;
    GtkWidget* window_;
    std::string event_text_;
    size_t sent_ = 0;
    size_t remaining_ = 0;
    size_t inflight_limit_ = 1;
    size_t inflight_ = 0;
};

}  // namespace pimlet::bench
