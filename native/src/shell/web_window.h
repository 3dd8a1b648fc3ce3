#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/application.h"
#include "shell/bridge_message.h"
#include "shell/file_drop.h"
#include "shell/gobject_ptr.h"
#include "shell/menu_table.h"
#include "shell/window_state.h"
#include "shell/zoom_levels.h"

namespace pimlet::shell {

class ShellHost;

// One top-level window holding one web view. GTK owns the widgets; the host owns this object
// and lets go of it when the window is destroyed. Main thread only.
class WebWindow {
  public:
    WebWindow(ShellHost& host, const WindowOptions& options,
              const std::optional<WindowGeometry>& remembered, const std::string& address);
    ~WebWindow();
    WebWindow(const WebWindow&) = delete;
    WebWindow& operator=(const WebWindow&) = delete;

    [[nodiscard]] const std::string& label() const { return label_; }
    [[nodiscard]] GtkWindow* gtk_window() const { return window_; }
    [[nodiscard]] WebKitWebView* web_view() const { return view_; }

    // True while the view shows a page of the app itself (the only pages that get events).
    [[nodiscard]] bool shows_app_page() const;
    // The page the view shows now: a new one after every load, a reload included.
    [[nodiscard]] Application::PageId page_id() const { return page_; }

    void add_menu_bar(const std::vector<Submenu>& menu);
    void send_event(std::string_view event, const nlohmann::json& payload);
    // Raises one "pimlet-event" per element of `details`, a JSON array of {event, payload}.
    void dispatch_events(const std::string& details);
    // For events the page must not miss while it is still starting: they wait until the page
    // says it listens (mark_ready), then go in order. A reload makes the page start again.
    void send_when_ready(std::string event, nlohmann::json payload);
    void mark_ready();
    // `startup_id` is the launching desktop's activation token, if any: with it the desktop
    // lets the window take the focus from the program the user launched us from.
    void present(const std::string& startup_id = {});

    // The page is asked first and gets a bounded time to finish its saving. `confirmed`: the
    // user has already agreed to what the close ends (a quit they confirmed, a signal), so the
    // page does not ask them again.
    void request_close(bool confirmed);
    // The page asks the user before it closes: the bounded wait stops until it answers.
    void hold_close();
    // Closes at once. `this` is gone when it returns.
    void close_now();

    void start_dragging();
    void toggle_maximize();
    void toggle_fullscreen();
    void minimize();
    // Zooms the page a step, remembered with the window's size for its next opening.
    void zoom(ZoomStep step);
    void execute_editing_command(const char* command);

    [[nodiscard]] WindowGeometry geometry() const;

    static constexpr guint kCloseRequestTimeoutMs = 3000;

  private:
    static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer self);
    static void on_destroy(GtkWidget*, gpointer self);
    static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
    static gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer self);
    static gboolean on_close_timeout(gpointer self);
    static gboolean on_button_press(GtkWidget*, GdkEventButton*, gpointer self);
    static gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer self);
    static gboolean on_key_release(GtkWidget*, GdkEventKey* event, gpointer self);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*,
                                     WebKitPolicyDecisionType, gpointer self);
    static void on_view_close(WebKitWebView*, gpointer self);
    static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer self);
    static gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest*, gpointer);
    static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                    WebKitHitTestResult*, gpointer);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                          gpointer self);
    static gboolean on_script_message(WebKitUserContentManager*, JSCValue*,
                                      WebKitScriptMessageReply*, gpointer self);

    void capture_size_and_position();

    ShellHost& host_;
    std::string label_;
    GtkWindow* window_ = nullptr;         // owned by GTK (a toplevel lives until destroyed)
    WebKitWebView* view_ = nullptr;       // owned by the window
    GObjectPtr<WebKitWebView> view_ref_;  // keeps the view's signals safe to disconnect later
    GtkWidget* layout_ = nullptr;         // the column of menu bar and web view
    GObjectPtr<WebKitUserContentManager> content_manager_;
    GObjectPtr<GtkAccelGroup> accelerators_;
    FileDropTarget file_drop_;

    WindowGeometry geometry_;  // kept current from configure and state events
    Application::PageId page_ = 0;
    bool closing_ = false;
    bool page_ready_ = false;
    std::vector<std::pair<std::string, nlohmann::json>> held_events_;
    guint close_timer_ = 0;

    // The last button press in the page: GTK needs it to start a window drag.
    struct Press {
        guint button;
        int root_x;
        int root_y;
        guint32 time;
    };
    std::optional<Press> last_press_;
};

}  // namespace pimlet::shell
