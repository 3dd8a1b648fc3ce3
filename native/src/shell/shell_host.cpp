/*
 * Runs a GTK and WebKit desktop application: run() starts the main loop, and activation opens the
 * main window and then calls the setup hook. Page messages enter through handle_message, which
 * splits shell commands from program commands and brings the results of the latter back to the
 * main thread. Events go the other way, from a locked list to each window in batches. Quitting
 * goes in stages, from a question to the main page, to a close request for each window, to closing
 * at once. The windows, kept by label, are shared by these paths, and closing one can change that
 * map.
 */
#include "shell/shell_host.h"

#include <glib-unix.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "shell/asset_scheme.h"
#include "shell/atomic_file.h"
#include "shell/data_directory.h"
#include "shell/event_script.h"
#include "shell/web_window.h"

namespace pimlet::shell {
namespace {

// The leading dot keeps this file apart from the pages' stores: StoreRegistry refuses a store name
// that starts with one.
constexpr const char* kWindowStateFile = ".window-state.json";
constexpr guint kGeometrySaveDelayMs = 500;
constexpr const char* kIconSizes[] = {"16", "32", "48", "64", "128", "256", "512"};

std::string root_of(const std::string& address) {
    return address.ends_with('/') ? address : address + "/";
}

void set_default_icons() {
    GList* icons = nullptr;
    for (const char* size : kIconSizes) {
        const std::string path = std::string("/com/tollen/pimlet/icons/") + size + ".png";
        // A size missing from the resources gives null and is skipped, so the list may be shorter
        // than kIconSizes.
        if (GdkPixbuf* icon = gdk_pixbuf_new_from_resource(path.c_str(), nullptr)) {
            icons = g_list_append(icons, icon);
        }
    }
    gtk_window_set_default_icon_list(icons);
    // GTK keeps its own references to the icons, so the list and the references taken here are let
    // go.
    g_list_free_full(icons, g_object_unref);
}

}  // namespace

// Members are built in the order the header declares them. config_ comes first, so the stores can
// take their paths from it after the parameter has been moved away. The queue's wake function adds
// an idle source, which GLib allows from any thread; that is how work posted by a worker reaches
// the main loop.
ShellHost::ShellHost(ShellConfig config, Application::CommandHandler commands,
                     Application::PageGoneHandler page_gone)
    : config_(std::move(config)),
      commands_(std::move(commands)),
      page_gone_(std::move(page_gone)),
      stores_(config_.data_dir, [] { return static_cast<int64_t>(std::time(nullptr)); }),
      transcripts_(config_.data_dir / "transcripts",
                   [] { return static_cast<int64_t>(std::time(nullptr)); }),
      window_states_(config_.data_dir / kWindowStateFile),
      queue_([this] { g_idle_add_full(G_PRIORITY_DEFAULT, on_wake, this, nullptr); }) {
    if (config_.dev_url) {
        app_root_ = root_of(*config_.dev_url);
        // An address without a usable origin leaves app_origin_ empty, and is_app_page then
        // answers false for every address.
        app_origin_ = origin_of(app_root_).value_or("");
    } else {
        app_root_ = kAppRoot;
        app_origin_ = *origin_of(kAppRoot);
    }
}

ShellHost::~ShellHost() = default;

// The empty check comes before the comparison so that a missing origin can never match a page.
bool ShellHost::is_app_page(const char* uri) const {
    return uri != nullptr && !app_origin_.empty() && is_same_origin(uri, app_origin_);
}

NavigationVerdict ShellHost::judge(const std::string& uri) const {
    return judge_navigation(uri, app_origin_);
}

int ShellHost::run(Application& app, Application::SetupHook setup) {
    // WM_CLASS and the desktop file then agree, so docks match the window to its launcher.
    g_set_prgname(config_.identity.id.c_str());
    // Unlike gtk_init, the check returns false when there is no display instead of ending the
    // process, so the caller gets an exit status of 1.
    if (!gtk_init_check(nullptr, nullptr)) {
        g_warning("cannot open a display: set DISPLAY (X11) or WAYLAND_DISPLAY");
        return 1;
    }
    // Both are kept for start_up, which runs from the activate signal inside g_application_run and
    // has no other way to reach them.
    app_ = &app;
    setup_ = std::move(setup);
    // GApplication's own uniqueness needs a session bus; the entry point keeps us to one
    // instance without one, and two mechanisms could disagree about who runs.
    gtk_app_.reset(gtk_application_new(config_.identity.id.c_str(), G_APPLICATION_NON_UNIQUE));
    g_signal_connect(gtk_app_.get(), "activate", G_CALLBACK(on_activate), this);
    g_signal_connect(gtk_app_.get(), "shutdown", G_CALLBACK(on_shutdown), this);
    char program[] = "pimlet";
    char* argv[] = {program, nullptr};
    const int status = g_application_run(G_APPLICATION(gtk_app_.get()), 1, argv);
    // By now on_shutdown has queued the last geometry save. Windows still in the map go first,
    // while the host's other members exist, and then the writer gets a limited time to put its
    // queue on disk.
    windows_.clear();
    if (!disk_writer_.finish(DiskWriter::kFinishLimit)) {
        g_warning("the disk did not take the last saves in time");
    }
    // A failed start-up ends the main loop in the normal way, with status 0, so its failure is
    // carried in exit_status_. A non-zero status from GLib takes precedence.
    return status != 0 ? status : exit_status_;
}

void ShellHost::on_activate(GApplication*, gpointer self) {
    auto* host = static_cast<ShellHost*>(self);
    // The activate signal can be raised more than once, but the scheme, the signal sources and the
    // main window must be set up a single time.
    if (host->started_) return;
    host->started_ = true;
    host->start_up();
}

void ShellHost::start_up() {
    g_set_application_name(config_.identity.name.c_str());
    set_default_icons();
    // Activation follows registration, so the application's bus connection is known by now.
    notifications_.attach(G_APPLICATION(gtk_app_.get()), *this);
    if (!config_.developer_tools && !config_.automation) {
        // The remote inspector opens whenever these are set; a release build never offers it.
        g_unsetenv("WEBKIT_INSPECTOR_SERVER");
        g_unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
    }
    // A failure is only logged here and start-up goes on; save_window_states tries the folder
    // again before each write.
    if (auto ready = ensure_private_directory(config_.data_dir); !ready) {
        g_warning("%s", ready.error().c_str());
    }
    // WebKit keeps its own storage beside ours rather than in the data folder's top level.
    const auto cache_dir = std::filesystem::path(g_get_user_cache_dir()) / config_.identity.id;
    WebKitWebsiteDataManager* website_data = webkit_website_data_manager_new(
        "base-data-directory", (config_.data_dir / "webkit").c_str(), "base-cache-directory",
        cache_dir.c_str(), nullptr);
    context_.reset(webkit_web_context_new_with_website_data_manager(website_data));
    // The context holds its own reference to the data manager, so the one from its creation is
    // dropped.
    g_object_unref(website_data);
    // These handlers run from the main loop, not in signal context, so on_quit_signal may use GTK
    // and the window map freely.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        g_unix_signal_add(signal, on_quit_signal, this);
    }
    // Runs before the scheme is registered and before any window opens, so no transcript request
    // can be under way during the clean-up.
    transcripts_.remove_stale_temporaries();
    // The scheme has to be known to the context before the main window loads its page, because
    // without a development server that page's address uses it.
    register_asset_scheme(context_.get(),
                          {.folder = "/transcripts/",
                           .serve = [this](WebKitURISchemeRequest* request, std::string_view rest) {
                               serve_transcripts(request, rest);
                           }});
    if (config_.automation) {
        webkit_web_context_set_automation_allowed(context_.get(), TRUE);
        g_signal_connect(context_.get(), "automation-started", G_CALLBACK(on_automation_started),
                         this);
    }
    // Must come before open_window, which recalls the remembered geometry by label.
    window_states_.load();

    // The main window opens before the setup hook runs, so the hook can already find it;
    // install_menu relies on the same order when it adds bars to windows that exist.
    auto main = open_window(config_.main_window);
    if (!main) {
        g_warning("cannot open the main window: %s", main.error().c_str());
        // Set before the quit because g_application_quit only ends the loop; run() returns this
        // value afterwards.
        exit_status_ = 1;
        g_application_quit(G_APPLICATION(gtk_app_.get()));
        return;
    }
    if (auto ready = setup_(*app_); !ready) {
        g_warning("start-up failed: %s", ready.error().c_str());
        exit_status_ = 1;
        // Start-up has failed, so the windows are closed without giving their pages a chance to
        // answer.
        close_all_now();
        g_application_quit(G_APPLICATION(gtk_app_.get()));
    }
}

// Runs after the main loop has ended. Both timers hold a pointer to this host, so they are removed
// here, and the geometry a pending timer would have saved is saved at once.
void ShellHost::on_shutdown(GApplication*, gpointer self) {
    auto* host = static_cast<ShellHost*>(self);
    host->hold_quit();
    if (host->geometry_save_timer_ != 0) {
        g_source_remove(host->geometry_save_timer_);
        host->geometry_save_timer_ = 0;
    }
    host->remember_open_windows();
}

// Covers open windows only; one that is closed has its geometry recorded by window_destroyed.
void ShellHost::remember_open_windows() {
    for (const auto& [label, window] : windows_) window_states_.remember(label, window->geometry());
    save_window_states();
}

// The first change starts the timer and later ones leave it running, so a drag is saved about
// every 500 ms and not once per event. With changes at 0, 200 and 400 ms there is one save at 500
// ms, which reads the geometry as it is then.
void ShellHost::geometry_changed() {
    // Saved shortly after a move or resize settles, so a killed process loses little.
    if (geometry_save_timer_ != 0) return;
    geometry_save_timer_ = g_timeout_add(
        kGeometrySaveDelayMs,
        [](gpointer data) -> gboolean {
            auto* host = static_cast<ShellHost*>(data);
            // Cleared because the source ends with this call; a stale id would stop later changes
            // from starting a timer and would make on_shutdown remove a source that is gone.
            host->geometry_save_timer_ = 0;
            host->remember_open_windows();
            return G_SOURCE_REMOVE;
        },
        this);
}

// A signal goes straight to request_quit, without the question that ask_to_quit sends to the main
// page. A quit from the menu does not set quitting_, so the first signal after it still asks the
// windows to close.
gboolean ShellHost::on_quit_signal(gpointer self) {
    auto* host = static_cast<ShellHost*>(self);
    // The first signal asks the pages as Quit does; a second one does not wait any more.
    if (!host->quitting_) {
        host->quitting_ = true;
        host->request_quit();
    } else {
        host->close_all_now();
    }
    // Keeps the source installed, as the second signal has to arrive here too.
    return G_SOURCE_CONTINUE;
}

void ShellHost::close_all_now() {
    // Closing a window can erase it from windows_ and so break a loop over the map. The labels are
    // copied first, and each is looked up again in case its window has gone meanwhile.
    std::vector<std::string> labels;
    for (const auto& [label, window] : windows_) labels.push_back(label);
    for (const auto& label : labels) {
        if (auto* window = find_window(label)) window->close_now();
    }
}

void ShellHost::save_window_states() {
    // The path and contents are captured by value on the main thread, so the writer's job never
    // reads window_states_ while it changes. Each job writes the state as it was when submitted.
    disk_writer_.submit(
        [file = window_states_.file(),
         contents = window_states_.contents()]() -> DiskWriter::Outcome {
            if (auto ready = ensure_private_directory(file.parent_path()); !ready) return ready;
            return write_file_atomically(file, contents);
        },
        [](const DiskWriter::Outcome& saved) {
            if (!saved) g_warning("cannot save window state: %s", saved.error().c_str());
        });
}

// Checks the whole menu before storing any of it, so an error leaves the previous menu and handler
// in place.
std::expected<void, std::string> ShellHost::install_menu(std::vector<Submenu> menu,
                                                         Application::MenuHandler on_item) {
    if (menu.empty()) return std::unexpected(std::string("the menu has no submenus"));
    for (const auto& submenu : menu) {
        if (submenu.title.empty() || submenu.items.empty()) {
            return std::unexpected("the submenu \"" + submenu.title + "\" is empty");
        }
        for (const auto& item : submenu.items) {
            // A separator needs no label, id or accelerator, so none of the checks below apply to
            // it.
            if (item.action == MenuAction::separator) continue;
            if (item.label.empty()) return std::unexpected(std::string("a menu item has no label"));
            if (item.action == MenuAction::custom && item.id.empty()) {
                return std::unexpected("the menu item \"" + item.label + "\" has no id");
            }
            std::vector<std::string> accelerators = item.other_accelerators;
            // The main accelerator is optional, and an empty one is not an error; the others are
            // all parsed, so an empty string among them is refused.
            if (!item.accelerator.empty()) accelerators.push_back(item.accelerator);
            for (const auto& accelerator : accelerators) {
                guint key = 0;
                GdkModifierType modifiers{};
                gtk_accelerator_parse(accelerator.c_str(), &key, &modifiers);
                // GTK reports text it cannot parse by setting the key to 0. "<Control>q" gives the
                // key q with the Control modifier and passes.
                if (key == 0) {
                    return std::unexpected("the menu item \"" + item.label +
                                           "\" has an invalid accelerator \"" + accelerator + "\"");
                }
            }
        }
    }
    menu_ = std::move(menu);
    menu_handler_ = std::move(on_item);
    for (auto& [label, window] : windows_) window->add_menu_bar(menu_);
    return {};
}

// The hardware code names the physical key. A key pressed as "a" and released with Shift held
// arrives as "A", but its code is the same, so press and release still pair up.
void ShellHost::note_key_press(const GdkEventKey& event) {
    key_repeats_.press(event.hardware_keycode, event.time);
}

void ShellHost::note_key_release(const GdkEventKey& event) {
    key_repeats_.release(event.hardware_keycode, event.time);
}

// Answers false when no event is being handled, and for a mouse click or any other event that is
// not a key press, so only a held key can be ignored.
bool ShellHost::current_event_is_repeated_key() const {
    GdkEvent* event = gtk_get_current_event();
    if (event == nullptr) return false;
    const bool repeated = event->type == GDK_KEY_PRESS &&
                          key_repeats_.repeats(event->key.hardware_keycode, event->key.time);
    // gtk_get_current_event returns a copy that the caller must free, which is why the answer is
    // worked out before this line.
    gdk_event_free(event);
    return repeated;
}

void ShellHost::activate_menu_item(WebWindow& window, const MenuItem& item) {
    // Holding a shortcut down sends a stream of key presses; only items marked as repeating act on
    // those after the first.
    if (!item.repeats && current_event_is_repeated_key()) return;
    switch (item.action) {
        case MenuAction::custom:
            if (menu_handler_) menu_handler_(item.id);
            return;
        case MenuAction::separator:
            return;
        case MenuAction::about: {
            GdkPixbuf* logo =
                gdk_pixbuf_new_from_resource("/com/tollen/pimlet/icons/256.png", nullptr);
            gtk_show_about_dialog(window.gtk_window(), "program-name",
                                  config_.identity.name.c_str(), "version",
                                  config_.identity.version.c_str(), "logo", logo, "comments",
                                  "A terminal workspace for shells and coding agents", nullptr);
            // The dialog holds its own reference to the logo. The resource may be missing, in
            // which case there is nothing to release.
            if (logo != nullptr) g_object_unref(logo);
            return;
        }
        case MenuAction::quit:
            ask_to_quit();
            return;
        case MenuAction::close_window:
            close_asked(window);
            return;
        case MenuAction::undo:
            window.execute_editing_command(WEBKIT_EDITING_COMMAND_UNDO);
            return;
        case MenuAction::redo:
            window.execute_editing_command(WEBKIT_EDITING_COMMAND_REDO);
            return;
        case MenuAction::cut:
            window.execute_editing_command(WEBKIT_EDITING_COMMAND_CUT);
            return;
        case MenuAction::copy:
            window.execute_editing_command(WEBKIT_EDITING_COMMAND_COPY);
            return;
        case MenuAction::paste:
            window.execute_editing_command(WEBKIT_EDITING_COMMAND_PASTE);
            return;
        case MenuAction::select_all:
            window.execute_editing_command(WEBKIT_EDITING_COMMAND_SELECT_ALL);
            return;
        case MenuAction::toggle_fullscreen:
            window.toggle_fullscreen();
            return;
        case MenuAction::zoom_in:
            window.zoom(ZoomStep::in);
            return;
        case MenuAction::zoom_out:
            window.zoom(ZoomStep::out);
            return;
        case MenuAction::zoom_reset:
            window.zoom(ZoomStep::reset);
            return;
        case MenuAction::minimize:
            window.minimize();
            return;
        case MenuAction::toggle_maximize:
            window.toggle_maximize();
            return;
    }
}

// Closing the main window is treated as a quit, with the question to its page; another window is
// closed on its own.
void ShellHost::close_asked(WebWindow& window) {
    // The main window holds the workspace: without it the other windows have nothing to do.
    if (window.label() == config_.main_window.label) {
        ask_to_quit();
    } else {
        window.request_close(false);
    }
}

void ShellHost::ask_to_quit() {
    auto* main = find_window(config_.main_window.label);
    // With no main window, or one showing something other than an app page, nobody could answer
    // the question, so the quit starts without waiting.
    if (main == nullptr || !main->shows_app_page()) {
        request_quit();
        return;
    }
    // The page knows what each tab holds (a running program, a queued prompt, a draft) and
    // asks once for both terminal windows.
    main->send_event("pimlet:quit-requested", nullptr);
    // Choosing Quit again while an answer is pending sends the event again but does not extend the
    // deadline, which still counts from the first request.
    if (quit_answer_timer_ == 0) {
        quit_answer_timer_ =
            g_timeout_add(WebWindow::kCloseRequestTimeoutMs, on_quit_answer_timeout, this);
    }
}

gboolean ShellHost::on_quit_answer_timeout(gpointer self) {
    auto* host = static_cast<ShellHost*>(self);
    // Cleared before request_quit, which calls hold_quit: the source now running ends through its
    // return value and must not be removed there as well.
    host->quit_answer_timer_ = 0;
    host->request_quit();
    return G_SOURCE_REMOVE;
}

// Stops the countdown that would quit without an answer. Calling it with no countdown running does
// nothing, so request_quit and on_shutdown call it without a check.
void ShellHost::hold_quit() {
    if (quit_answer_timer_ == 0) return;
    g_source_remove(quit_answer_timer_);
    quit_answer_timer_ = 0;
}

void ShellHost::request_quit() {
    // The quit is now under way, so the countdown must not fire later and start it a second time.
    hold_quit();
    // Every page gets its close request, so stores are saved; the application ends when the
    // last window is gone (each waits at most the bounded close time).
    std::vector<std::string> labels;
    for (const auto& [label, window] : windows_) labels.push_back(label);
    for (const auto& label : labels) {
        if (auto* window = find_window(label)) window->request_close(true);
    }
}

// A label is the window's key in the map, for finding it and for its remembered geometry, so a
// second window with the same one is refused. The returned pointer is borrowed: the map owns the
// window until it is destroyed.
std::expected<WebWindow*, std::string> ShellHost::open_window(const WindowOptions& options) {
    if (find_window(options.label) != nullptr) {
        return std::unexpected("a window labelled \"" + options.label + "\" already exists");
    }
    auto address = resolve_page_address(app_root_, options.url);
    if (!address) return std::unexpected(address.error());
    auto window =
        std::make_unique<WebWindow>(*this, options, window_states_.recall(options.label), *address);
    auto* raw = window.get();
    // The window joins the map only after its constructor has finished, so find_window does not
    // see it during construction.
    windows_.emplace(options.label, std::move(window));
    return raw;
}

void ShellHost::serve_requests(int listening_fd, Application::RequestHandler handler) {
    request_server_ = std::make_unique<LineServer>(listening_fd, std::move(handler));
}

// Does nothing when the main window is already gone.
void ShellHost::present_main_window(const std::string& activation_token) {
    if (auto* main = find_window(config_.main_window.label)) main->present(activation_token);
}

void ShellHost::send_to_main_window(std::string event, nlohmann::json payload) {
    auto* main = find_window(config_.main_window.label);
    if (main == nullptr) {
        g_debug("no main window for \"%s\"; dropped", event.c_str());
        return;
    }
    // Unlike emit(), whose events pass by a window that shows no app page at that moment, this
    // leaves the event with the window until it is ready.
    main->send_when_ready(std::move(event), std::move(payload));
}

// The map compares with std::less<>, so a string_view is looked up without building a string. The
// pointer stays owned by the map, and null means there is no such window.
WebWindow* ShellHost::find_window(std::string_view label) const {
    const auto found = windows_.find(label);
    return found == windows_.end() ? nullptr : found->second.get();
}

void ShellHost::window_destroyed(const std::string& label, const WindowGeometry& geometry) {
    // Remembered and queued for saving before the entry goes, so that opening a window with this
    // label again restores its last geometry.
    window_states_.remember(label, geometry);
    save_window_states();
    const auto found = windows_.find(label);
    if (found == windows_.end()) return;
    // GTK is still inside the window's destroy signal: the object goes on the next turn.
    auto* doomed = found->second.release();
    windows_.erase(found);
    g_idle_add(
        [](gpointer data) -> gboolean {
            delete static_cast<WebWindow*>(data);
            return G_SOURCE_REMOVE;
        },
        doomed);
}

// The payload becomes text on the calling thread, so the main thread has no reference to the
// caller's JSON and only joins finished strings. No page id means every page.
void ShellHost::emit(std::string_view event, const nlohmann::json& payload) {
    queue_event(std::nullopt, event_detail_json(event, payload));
}

void ShellHost::emit_to_page(uint64_t page, std::string_view event, const nlohmann::json& payload) {
    queue_event(page, event_detail_json(event, payload));
}

void ShellHost::queue_event(std::optional<Application::PageId> page, std::string detail) {
    bool wake = false;
    {
        std::lock_guard guard(events_mutex_);
        // Only the event that finds the list empty posts a flush. If three arrive before the main
        // thread runs, the first posts and the other two travel with it. Both the check and the
        // append need the lock, or an event could be left with no flush to deliver it.
        wake = pending_events_.empty();
        pending_events_.push_back({page, std::move(detail)});
    }
    if (wake) queue_.post([this] { flush_events(); });
}

void ShellHost::flush_events() {
    std::vector<PendingEvent> pending;
    {
        std::lock_guard guard(events_mutex_);
        // Swapping keeps the lock short and leaves an empty list behind, so an event that arrives
        // during delivery posts its own flush.
        pending.swap(pending_events_);
    }
    if (pending.empty()) return;
    for (auto& [label, window] : windows_) {
        // The batch is not kept for later, so a window that shows no app page now misses these
        // events.
        if (!window->shows_app_page()) continue;
        // Each page gets the events for every page and its own, in the order they came.
        std::string details;
        for (const PendingEvent& event : pending) {
            // A page with id 3 and queued events for all pages, for page 4 and for page 3 gets the
            // first and the third, as one JSON array "[first,third]".
            if (event.page && *event.page != window->page_id()) continue;
            details += details.empty() ? '[' : ',';
            details += event.detail;
        }
        // Still empty when every event was meant for other pages, and then the window is left
        // alone.
        if (!details.empty()) window->dispatch_events(details + ']');
    }
}

gboolean ShellHost::on_wake(gpointer self) {
    static_cast<ShellHost*>(self)->queue_.run_pending();
    // One idle source is added for each wake, so it removes itself once the queue has run.
    return G_SOURCE_REMOVE;
}

// Goes through the program's own command handler with page 0, since no page asked for it, and
// ignores the result.
void ShellHost::open_externally(const std::string& url) {
    commands_(
        "open_url", {{"url", url}}, [](BridgeResult) {}, 0);
}

void ShellHost::forget_page(Application::PageId page) {
    // Page ids count up from 1, so 0 stands for a window that has had no app page and there is
    // nothing to announce.
    if (page != 0 && page_gone_) page_gone_(page);
}

// Each path ends in a reply: an error for a message that cannot be parsed, the host's own answer
// for "shell." commands, or the program's result. The page id is read when the message arrives, so
// the command belongs to the page that sent it even if the window loads another before the result.
void ShellHost::handle_message(WebWindow& from, const nlohmann::json& message,
                               Application::Reply reply) {
    auto call = parse_bridge_call(message);
    if (!call) {
        reply(std::unexpected(call.error()));
        return;
    }
    if (call->cmd.starts_with("shell.")) {
        handle_facility(from, *call, reply);
        return;
    }
    // Program commands run on worker threads; their replies come back through the queue.
    commands_(
        std::move(call->cmd), std::move(call->args),
        [this, reply = std::move(reply)](BridgeResult result) mutable {
            // The handler may call back on a worker thread, while reply has to run on the main
            // thread, so the result is moved into a queued task.
            queue_.post([reply, result = std::move(result)] { reply(result); });
        },
        from.page_id());
}

void ShellHost::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                      gpointer self) {
    auto* host = static_cast<ShellHost*>(self);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, host->config_.identity.name.c_str());
    unsigned major = 0;
    unsigned minor = 0;
    unsigned micro = 0;
    // All three numbers are needed: "1.4.2" is passed on as 1, 4 and 2, while "1.4" fills only two
    // and leaves the version unset.
    if (std::sscanf(host->config_.identity.version.c_str(), "%u.%u.%u", &major, &minor, &micro) ==
        3) {
        webkit_application_info_set_version(info, static_cast<guint64>(major),
                                            static_cast<guint64>(minor),
                                            static_cast<guint64>(micro));
    }
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), self);
}

WebKitWebView* ShellHost::on_automation_create_view(WebKitAutomationSession*, gpointer self) {
    auto* host = static_cast<ShellHost*>(self);
    // The session's first browsing context is the main window, already showing its page. Every
    // other window is opened by the app itself (and joins the session on its own); a page of
    // unknown role would start a second workspace, so the session cannot ask for one.
    if (host->automation_main_handed_out_) return nullptr;
    // Set before the lookup, so the one chance is used up even if the main window is missing and
    // null is returned.
    host->automation_main_handed_out_ = true;
    auto* main = host->find_window(host->config_.main_window.label);
    return main != nullptr ? main->web_view() : nullptr;
}

}  // namespace pimlet::shell
