#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app_origin.h"
#include "shell/application.h"
#include "shell/desktop_notifications.h"
#include "shell/disk_writer.h"
#include "shell/gobject_ptr.h"
#include "shell/key_repeats.h"
#include "shell/line_server.h"
#include "shell/main_thread_queue.h"
#include "shell/store_registry.h"
#include "shell/transcript_store.h"
#include "shell/window_state.h"

namespace pimlet::shell {

class WebWindow;

// The inside of Application: the GTK application, the web context, the windows by label and
// the shell's facilities. Everything but emit() runs on the main thread.
class ShellHost final : public EventSink {
  public:
    ShellHost(ShellConfig config, Application::CommandHandler commands,
              Application::PageGoneHandler page_gone);
    ~ShellHost() override;

    int run(Application& app, Application::SetupHook setup);
    [[nodiscard]] std::expected<void, std::string> install_menu(std::vector<Submenu> menu,
                                                                Application::MenuHandler on_item);

    // Any thread: queued, then raised on every window that shows an app page, in order.
    void emit(std::string_view event, const nlohmann::json& payload) override;
    void emit_to_page(uint64_t page, std::string_view event,
                      const nlohmann::json& payload) override;

    void serve_requests(int listening_fd, Application::RequestHandler handler);
    void present_main_window(const std::string& activation_token);
    void send_to_main_window(std::string event, nlohmann::json payload);

    [[nodiscard]] std::expected<WebWindow*, std::string> open_window(const WindowOptions& options);
    [[nodiscard]] WebWindow* find_window(std::string_view label) const;
    void window_destroyed(const std::string& label, const WindowGeometry& geometry);
    void geometry_changed();

    void handle_message(WebWindow& from, const nlohmann::json& message, Application::Reply reply);
    // The user asked this window to close (its close button, the menu's Close Window).
    void close_asked(WebWindow& window);
    void activate_menu_item(WebWindow& window, const MenuItem& item);
    // Every window's key presses and releases, so that a held key is known whichever window
    // its repeats reach.
    void note_key_press(const GdkEventKey& event);
    void note_key_release(const GdkEventKey& event);
    void open_externally(const std::string& url);

    // Pages: each load of an app page gets a new id; the old one is announced as gone.
    [[nodiscard]] Application::PageId new_page_id() { return ++last_page_id_; }
    void forget_page(Application::PageId page);

    [[nodiscard]] bool is_app_page(const char* uri) const;
    [[nodiscard]] const std::string& app_origin() const { return app_origin_; }
    [[nodiscard]] NavigationVerdict judge(const std::string& uri) const;
    [[nodiscard]] const ShellConfig& config() const { return config_; }
    [[nodiscard]] WebKitWebContext* web_context() const { return context_.get(); }
    [[nodiscard]] GtkApplication* gtk_application() const { return gtk_app_.get(); }
    [[nodiscard]] const std::vector<Submenu>& menu() const { return menu_; }
    [[nodiscard]] MainThreadQueue& main_queue() { return queue_; }
    [[nodiscard]] DesktopNotifications& notifications() { return notifications_; }

  private:
    static void on_activate(GApplication*, gpointer self);
    static void on_shutdown(GApplication*, gpointer self);
    static gboolean on_wake(gpointer self);
    static gboolean on_quit_signal(gpointer self);
    static gboolean on_quit_answer_timeout(gpointer self);
    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession*, gpointer self);
    static WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer self);

    void start_up();
    void flush_events();
    // The user asked to quit: the main page may ask them first about what would end, and
    // answers "shell.app.quit" or "shell.app.holdQuit"; without an answer the app quits after
    // the bounded close time.
    void ask_to_quit();
    // Every window is asked to close, as agreed: each page saves and goes.
    void request_quit();
    void hold_quit();
    void save_window_states();
    void remember_open_windows();
    void close_all_now();
    void handle_facility(WebWindow& from, const BridgeCall& call, Application::Reply& reply);
    [[nodiscard]] BridgeResult store_facility(const std::string& verb, const nlohmann::json& args);
    void save_store(const nlohmann::json& args, Application::Reply reply);
    [[nodiscard]] BridgeResult window_facility(WebWindow& from, const std::string& verb,
                                               const nlohmann::json& args);
    [[nodiscard]] BridgeResult theme_facility(const nlohmann::json& args);
    // pimlet://app/transcripts/...: see transcript_requests.cpp.
    void serve_transcripts(WebKitURISchemeRequest* request, std::string_view rest);
    [[nodiscard]] bool current_event_is_repeated_key() const;

    ShellConfig config_;
    Application::CommandHandler commands_;
    Application::PageGoneHandler page_gone_;
    Application::PageId last_page_id_ = 0;
    std::string app_origin_;  // "pimlet://app", or the development server's origin
    std::string app_root_;    // the origin with a trailing slash: page addresses hang off it

    GObjectPtr<GtkApplication> gtk_app_;
    GObjectPtr<WebKitWebContext> context_;
    std::map<std::string, std::unique_ptr<WebWindow>, std::less<>> windows_;
    std::vector<Submenu> menu_;
    Application::MenuHandler menu_handler_;
    StoreRegistry stores_;
    TranscriptStore transcripts_;
    WindowStateMemory window_states_;
    KeyRepeats key_repeats_;
    // The desktop's own dark-theme preference, kept from before the pages first set theirs, to
    // go back to when the user's choice is "follow the system".
    std::optional<bool> desktop_prefers_dark_;

    Application* app_ = nullptr;
    Application::SetupHook setup_;
    bool started_ = false;
    int exit_status_ = 0;
    bool automation_main_handed_out_ = false;
    bool quitting_ = false;
    guint geometry_save_timer_ = 0;
    guint quit_answer_timer_ = 0;  // while the main page decides whether to ask before a quit

    std::unique_ptr<LineServer> request_server_;

    MainThreadQueue queue_;
    std::mutex events_mutex_;
    // Events for the main thread to deliver, in order: each for every page, or for one.
    struct PendingEvent {
        std::optional<Application::PageId> page;
        std::string detail;
    };
    std::vector<PendingEvent> pending_events_;
    void queue_event(std::optional<Application::PageId> page, std::string detail);
    DesktopNotifications notifications_{queue_};

    // Last, so it goes first: its answers are posted to the main queue above.
    DiskWriter disk_writer_;
};

}  // namespace pimlet::shell
