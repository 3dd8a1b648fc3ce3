#include "shell/web_window.h"

#include <algorithm>
#include <utility>

#include "shell/app_origin.h"
#include "shell/bridge_relay.h"
#include "shell/event_script.h"
#include "shell/gpu_rendering.h"
#include "shell/menu_bar.h"
#include "shell/script_reply.h"
#include "shell/shell_host.h"

namespace pimlet::shell {

WebWindow::WebWindow(ShellHost& host, const WindowOptions& options,
                     const std::optional<WindowGeometry>& remembered, const std::string& address)
    : host_(host), label_(options.label) {
    const auto& config = host.config();
    content_manager_.reset(webkit_user_content_manager_new());
    // The handler lives in a world of its own, and the relay into it only in the top frame of an
    // app page: WebKit does not say which frame a message came from, so no frame inside the page
    // may reach the handler at all.
    webkit_user_content_manager_register_script_message_handler_with_reply(content_manager_.get(),
                                                                           "pimlet", kBridgeWorld);
    if (const auto pattern = page_pattern_of(host.app_origin())) {
        const char* const allow[] = {pattern->c_str(), nullptr};
        WebKitUserScript* relay = webkit_user_script_new_for_world(
            std::string(bridge_relay_script()).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, allow, nullptr);
        webkit_user_content_manager_add_script(content_manager_.get(), relay);
        webkit_user_script_unref(relay);
    }
    g_signal_connect(content_manager_.get(), "script-message-with-reply-received::pimlet",
                     G_CALLBACK(on_script_message), this);

    WebKitSettings* settings = webkit_settings_new_with_settings(
        "enable-developer-extras", config.developer_tools,
        "enable-write-console-messages-to-stdout", config.developer_tools,
        "javascript-can-open-windows-automatically", FALSE, "allow-file-access-from-file-urls",
        FALSE, "allow-universal-access-from-file-urls", FALSE,
        "enable-back-forward-navigation-gestures", FALSE, nullptr);
    if (!has_gpu_render_node()) {
        // Composited in software, the page took up to twice the memory and a core's worth of
        // CPU while idle; drawn without compositing it needs neither.
        webkit_settings_set_hardware_acceleration_policy(settings,
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", host.web_context(),
                                         "user-content-manager", content_manager_.get(), "settings",
                                         settings, "is-controlled-by-automation", config.automation,
                                         nullptr));
    g_object_unref(settings);

    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
    g_signal_connect(view_, "permission-request", G_CALLBACK(on_permission_request), this);
    g_signal_connect(view_, "context-menu", G_CALLBACK(on_context_menu), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
    g_signal_connect(view_, "close", G_CALLBACK(on_view_close), this);
    g_signal_connect(view_, "button-press-event", G_CALLBACK(on_button_press), this);
    file_drop_.attach(GTK_WIDGET(view_),
                      [this](nlohmann::json payload) { send_event("pimlet:file-drop", payload); });

    window_ = GTK_WINDOW(gtk_application_window_new(host.gtk_application()));
    gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window_), FALSE);
    gtk_window_set_title(window_, options.title.c_str());
    gtk_window_set_role(window_, label_.c_str());

    if (remembered) {
        geometry_ = *remembered;
    } else {
        geometry_.width = options.width;
        geometry_.height = options.height;
        geometry_.maximized = options.maximized;
        geometry_.visible = options.visible;
        geometry_.decorated = options.decorations;
        geometry_.fullscreen = options.fullscreen;
    }
    if (options.min_width || options.min_height) {
        GdkGeometry hints{};
        hints.min_width = options.min_width.value_or(1);
        hints.min_height = options.min_height.value_or(1);
        gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
        geometry_.width = std::max(geometry_.width, hints.min_width);
        geometry_.height = std::max(geometry_.height, hints.min_height);
    }
    gtk_window_set_default_size(window_, geometry_.width, geometry_.height);
    webkit_web_view_set_zoom_level(view_, geometry_.zoom);
    if (!options.resizable) {
        // A fixed window keeps the size it was designed for, whatever was remembered.
        gtk_widget_set_size_request(GTK_WIDGET(window_), options.width, options.height);
        gtk_window_set_resizable(window_, FALSE);
    }
    gtk_window_set_decorated(window_, geometry_.decorated);
    gtk_window_set_keep_above(window_, options.always_on_top);
    gtk_window_set_focus_on_map(window_, options.focus);
    if (geometry_.x && geometry_.y) {
        gtk_window_move(window_, *geometry_.x, *geometry_.y);
    } else if (options.center) {
        gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
    }
    if (geometry_.maximized) gtk_window_maximize(window_);
    if (geometry_.fullscreen) gtk_window_fullscreen(window_);

    layout_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_end(GTK_BOX(layout_), GTK_WIDGET(view_), TRUE, TRUE, 0);
    view_ref_ = GObjectPtr<WebKitWebView>::share(view_);
    gtk_container_add(GTK_CONTAINER(window_), layout_);

    g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete_event), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
    g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
    g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
    g_signal_connect(window_, "key-press-event", G_CALLBACK(on_key_press), this);
    g_signal_connect(window_, "key-release-event", G_CALLBACK(on_key_release), this);

    if (!host.menu().empty()) add_menu_bar(host.menu());
    webkit_web_view_load_uri(view_, address.c_str());
    gtk_widget_show_all(layout_);
    if (geometry_.visible) {
        if (options.focus) {
            gtk_window_present(window_);
        } else {
            gtk_widget_show(GTK_WIDGET(window_));
        }
    }
}

// The close timer and the content manager's handler both carry a raw pointer to this object. The
// manager is reference-counted and may live on elsewhere, so its handler is disconnected
// explicitly.
WebWindow::~WebWindow() {
    if (close_timer_ != 0) g_source_remove(close_timer_);
    g_signal_handlers_disconnect_by_data(content_manager_.get(), this);
}

// Reads the view's current address on each call, so the answer follows navigation instead of
// relying on an earlier check.
bool WebWindow::shows_app_page() const { return host_.is_app_page(webkit_web_view_get_uri(view_)); }

// The accelerator group is attached to the window so that the shortcuts work while the menu itself
// is closed. Chosen items go to the host along with this window, since entries such as copy or
// minimize act on the window they came from.
void WebWindow::add_menu_bar(const std::vector<Submenu>& menu) {
    accelerators_.reset(gtk_accel_group_new());
    gtk_window_add_accel_group(window_, accelerators_.get());
    GtkWidget* bar = build_menu_bar(menu, accelerators_.get(), [this](const MenuItem& item) {
        host_.activate_menu_item(*this, item);
    });
    gtk_box_pack_start(GTK_BOX(layout_), bar, FALSE, FALSE, 0);
    gtk_widget_show_all(bar);
}

// Wraps the single event in an array, because dispatch_events() expects a list. An event sent
// while another origin is shown is dropped.
void WebWindow::send_event(std::string_view event, const nlohmann::json& payload) {
    if (shows_app_page()) dispatch_events("[" + event_detail_json(event, payload) + "]");
}

void WebWindow::dispatch_events(const std::string& details) {
    // The events go as an argument of one unchanging function: the page's script engine parses
    // plain JSON instead of compiling a new script around every batch of terminal output.
    static constexpr std::string_view kBody =
        "for (const detail of JSON.parse(details)) "
        "window.dispatchEvent(new CustomEvent(\"pimlet-event\", {detail}));";
    GVariantDict dict;
    g_variant_dict_init(&dict, nullptr);
    // The dictionary key becomes the name of the variable that the script body reads, so "details"
    // must stay the same in both places.
    g_variant_dict_insert_value(&dict, "details", g_variant_new_string(details.c_str()));
    // WebKit reads the arguments without taking the floating reference: ours to drop.
    GVariant* arguments = g_variant_ref_sink(g_variant_dict_end(&dict));
    // Without a world name the function runs in the page's own script world, where its listeners
    // can read the event detail. No callback is passed, so a failure in the page is not reported
    // back.
    webkit_web_view_call_async_javascript_function(view_, kBody.data(),
                                                   static_cast<gssize>(kBody.size()), arguments,
                                                   nullptr, nullptr, nullptr, nullptr, nullptr);
    g_variant_unref(arguments);
}

// Holds events while the page is not ready to listen. A new load clears page_ready_, so events
// sent during a reload wait for the next mark_ready() too.
void WebWindow::send_when_ready(std::string event, nlohmann::json payload) {
    if (page_ready_) {
        send_event(event, payload);
    } else {
        held_events_.emplace_back(std::move(event), std::move(payload));
    }
}

// Empties the held list before sending, so each event goes out once and in the order it arrived.
void WebWindow::mark_ready() {
    page_ready_ = true;
    for (auto& [event, payload] : std::exchange(held_events_, {})) send_event(event, payload);
}

void WebWindow::present(const std::string& startup_id) {
    // The startup id carries the launcher's activation token, and must be set before presenting so
    // that the window manager can tie the focus request to the user's action.
    if (!startup_id.empty()) gtk_window_set_startup_id(window_, startup_id.c_str());
    gtk_window_present(window_);
}

void WebWindow::request_close(bool confirmed) {
    if (closing_) return;
    if (!shows_app_page()) {
        close_now();
        return;
    }
    // A second request while the first waits adds nothing, unless it says the user agreed.
    if (close_timer_ != 0 && !confirmed) return;
    send_event("pimlet:close-requested", {{"confirmed", confirmed}});
    if (close_timer_ == 0) {
        close_timer_ = g_timeout_add(kCloseRequestTimeoutMs, on_close_timeout, this);
    }
}

void WebWindow::hold_close() {
    if (close_timer_ == 0) return;
    g_source_remove(close_timer_);
    close_timer_ = 0;
}

// Closes without asking the page, and does nothing if called again. closing_ is set before the
// destroy call because the signals it raises come back into this object.
void WebWindow::close_now() {
    if (closing_) return;
    closing_ = true;
    if (close_timer_ != 0) {
        g_source_remove(close_timer_);
        close_timer_ = 0;
    }
    // Read before destruction, which hides the window; otherwise every closed window would be
    // remembered as hidden.
    geometry_.visible = gtk_widget_get_visible(GTK_WIDGET(window_));
    gtk_widget_destroy(GTK_WIDGET(window_));
}

void WebWindow::start_dragging() {
    if (!last_press_) return;
    gtk_window_begin_move_drag(window_, static_cast<gint>(last_press_->button), last_press_->root_x,
                               last_press_->root_y, last_press_->time);
}

void WebWindow::toggle_maximize() {
    if (gtk_window_is_maximized(window_)) {
        gtk_window_unmaximize(window_);
    } else {
        gtk_window_maximize(window_);
    }
}

void WebWindow::toggle_fullscreen() {
    // GTK 3 has no getter for the fullscreen state, so this uses the value that on_window_state()
    // records.
    if (geometry_.fullscreen) {
        gtk_window_unfullscreen(window_);
    } else {
        gtk_window_fullscreen(window_);
    }
}

void WebWindow::minimize() { gtk_window_iconify(window_); }

void WebWindow::zoom(ZoomStep step) {
    geometry_.zoom = next_zoom_level(geometry_.zoom, step);
    webkit_web_view_set_zoom_level(view_, geometry_.zoom);
    host_.geometry_changed();
}

void WebWindow::execute_editing_command(const char* command) {
    webkit_web_view_execute_editing_command(view_, command);
}

// Visibility is asked of the live widget until closing begins; from then on the value saved by
// close_now() is used, because the widget is being destroyed.
WindowGeometry WebWindow::geometry() const {
    auto geometry = geometry_;
    if (!closing_) geometry.visible = gtk_widget_get_visible(GTK_WIDGET(window_));
    return geometry;
}

void WebWindow::capture_size_and_position() {
    // Keeps the last normal size. A 1200 x 800 window maximized to 1920 x 1080 is still remembered
    // as 1200 x 800, the size to return to when it is unmaximized.
    if (geometry_.maximized || geometry_.fullscreen) return;
    int width = 0;
    int height = 0;
    gtk_window_get_size(window_, &width, &height);
    if (width > 0 && height > 0) {
        geometry_.width = width;
        geometry_.height = height;
    }
    int x = 0;
    int y = 0;
    gtk_window_get_position(window_, &x, &y);
    geometry_.x = x;
    geometry_.y = y;
}

gboolean WebWindow::on_delete_event(GtkWidget*, GdkEvent*, gpointer self) {
    auto* window = static_cast<WebWindow*>(self);
    if (window->closing_) return FALSE;
    window->host_.close_asked(*window);
    return TRUE;
}

void WebWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    // A new load (a reload, or the page after a crash) replaces whatever page was shown.
    auto* window = static_cast<WebWindow*>(self);
    if (event == WEBKIT_LOAD_STARTED) window->page_ready_ = false;
    if (event == WEBKIT_LOAD_COMMITTED) {
        // The page before this one, a crashed one included, is gone with everything it held.
        window->host_.forget_page(window->page_);
        window->page_ = window->host_.new_page_id();
    }
}

// Also runs when GTK destroys the window without close_now(), so closing_ is set here as well.
// Exchanging the page id with 0 means the page is announced as gone only once.
void WebWindow::on_destroy(GtkWidget*, gpointer self) {
    auto* window = static_cast<WebWindow*>(self);
    window->closing_ = true;
    window->host_.forget_page(std::exchange(window->page_, 0));
    // Hands the window back to the host, which deletes this object.
    window->host_.window_destroyed(window->label_, window->geometry_);
}

// Returning FALSE lets GTK go on with its own handling of the resize.
gboolean WebWindow::on_configure(GtkWidget*, GdkEventConfigure*, gpointer self) {
    auto* window = static_cast<WebWindow*>(self);
    window->capture_size_and_position();
    window->host_.geometry_changed();
    return FALSE;
}

gboolean WebWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
    auto* window = static_cast<WebWindow*>(self);
    // The event carries the complete new state, not just the changed bits, so both flags can be
    // overwritten each time.
    window->geometry_.maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    window->geometry_.fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    window->host_.geometry_changed();
    return FALSE;
}

gboolean WebWindow::on_close_timeout(gpointer self) {
    auto* window = static_cast<WebWindow*>(self);
    // Cleared first, because close_now() would otherwise remove the source that is running now,
    // and the return value would then remove it again.
    window->close_timer_ = 0;
    window->close_now();
    return G_SOURCE_REMOVE;
}

gboolean WebWindow::on_button_press(GtkWidget*, GdkEventButton* event, gpointer self) {
    // GTK sends double and triple clicks as extra event types after the plain presses; those are
    // not stored. The event is passed on, so the page still receives the click.
    if (event->type == GDK_BUTTON_PRESS) {
        static_cast<WebWindow*>(self)->last_press_ =
            Press{event->button, static_cast<int>(event->x_root), static_cast<int>(event->y_root),
                  event->time};
    }
    return FALSE;
}

// GTK offers a window's accelerators a key before the focused widget. That would take from a
// terminal in the page the control keys it sends (Ctrl+Q resumes output, Ctrl+M is Enter,
// Ctrl+3 is Escape) and from a text field the keys it edits with. So the page has every key
// first: the web view hands it to the page and answers at once, and a key the page leaves comes
// back here from WebKit, the view lets it through, and the menu gets it then. Every key takes
// that one road, so keys act in the order they were pressed.
gboolean WebWindow::on_key_press(GtkWidget*, GdkEventKey* event, gpointer self) {
    auto* window = static_cast<WebWindow*>(self);
    window->host_.note_key_press(*event);
    if (gtk_window_propagate_key_event(window->window_, event)) return TRUE;
    // Past GtkWindow's own key bindings too: they would move the focus out of the page.
    gtk_window_activate_key(window->window_, event);
    return TRUE;
}

gboolean WebWindow::on_key_release(GtkWidget*, GdkEventKey* event, gpointer self) {
    static_cast<WebWindow*>(self)->host_.note_key_release(*event);
    return FALSE;
}

gboolean WebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* window = static_cast<WebWindow*>(self);
    auto* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string uri = target != nullptr ? target : "";
    const auto verdict = window->host_.judge(uri);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        verdict == NavigationVerdict::allow) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    // Links to the web go to the browser, but only when the user clicked: a script alone
    // must not be able to start programs.
    if (verdict == NavigationVerdict::open_externally &&
        webkit_navigation_action_is_user_gesture(action)) {
        window->host_.open_externally(uri);
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

void WebWindow::on_view_close(WebKitWebView*, gpointer self) {
    // The page itself (window.close()) or an automation session closing its browsing context.
    static_cast<WebWindow*>(self)->close_now();
}

// Returning no view makes window.open() fail, so pages cannot create windows outside the host's
// map.
GtkWidget* WebWindow::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    return nullptr;
}

// Denies every request, whatever its kind or origin; TRUE tells WebKit that the decision has been
// made.
gboolean WebWindow::on_permission_request(WebKitWebView*, WebKitPermissionRequest* request,
                                          gpointer) {
    webkit_permission_request_deny(request);
    return TRUE;
}

gboolean WebWindow::on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                                    WebKitHitTestResult*, gpointer) {
    // Only the editing entries stay: reloading or navigating would throw the page's state away.
    GList* items = g_list_copy(webkit_context_menu_get_items(menu));
    for (GList* node = items; node != nullptr; node = node->next) {
        auto* item = WEBKIT_CONTEXT_MENU_ITEM(node->data);
        switch (webkit_context_menu_item_get_stock_action(item)) {
            case WEBKIT_CONTEXT_MENU_ACTION_CUT:
            case WEBKIT_CONTEXT_MENU_ACTION_COPY:
            case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
            case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
            case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
            case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
            case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
            case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
            case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
            case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
            case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
            case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
            case WEBKIT_CONTEXT_MENU_ACTION_CUSTOM:
                break;
            default:
                webkit_context_menu_remove(menu, item);
        }
    }
    g_list_free(items);
    // TRUE suppresses the menu, so nothing pops up when no entry is left.
    return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
}

// The reload emits the usual load signals, so on_load_changed() holds new events and replaces the
// page id just as for an ordinary reload.
void WebWindow::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason,
                                          gpointer) {
    webkit_web_view_reload(view);
}

gboolean WebWindow::on_script_message(WebKitUserContentManager*, JSCValue* value,
                                      WebKitScriptMessageReply* reply, gpointer self) {
    auto* window = static_cast<WebWindow*>(self);
    // Pages of other origins never get here in normal operation (navigation is refused), but
    // the bridge does not rely on that: their messages get no answer at all.
    if (!window->shows_app_page()) return TRUE;
    auto responder = ScriptReply::take(reply, value);
    gchar* text = jsc_value_to_json(value, 0);
    // A value with no JSON form, such as undefined, gives null text and is read as JSON null.
    // Exceptions are switched off, so bad text yields a discarded value for parse_bridge_call() to
    // judge instead of throwing through a C callback.
    auto message = nlohmann::json::parse(text != nullptr ? text : "null", nullptr, false);
    g_free(text);
    // The answer may come after this handler has returned, so the callback holds the responder
    // itself and does not depend on WebKit's borrowed reply argument.
    window->host_.handle_message(*window, message,
                                 [responder](BridgeResult result) { responder->send(result); });
    return TRUE;
}

}  // namespace pimlet::shell
