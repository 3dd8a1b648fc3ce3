#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/bridge_message.h"
#include "shell/menu_table.h"
#include "support/platform_interfaces.h"

namespace pimlet::shell {

struct AppIdentity {
    std::string name;
    std::string version;
    std::string id;
};

struct ShellConfig {
    AppIdentity identity;
    WindowOptions main_window;
    std::filesystem::path data_dir;
    std::optional<std::string> dev_url;  // load the pages from a development server instead
    bool automation = false;             // let WebKitWebDriver drive the windows
    bool developer_tools = false;        // inspector and console output
};

// The desktop app shell: GTK windows with web views, the bridge between their pages and the
// program's commands, the event bus, the menu bar and the shell's own facilities.
// Its public calls other than events() run on the main thread.
class Application {
  public:
    using Reply = std::function<void(BridgeResult)>;
    // One load of a page in a window; a reload is a new page. 0 stands for no page (the shell's
    // own calls). Never reused.
    using PageId = uint64_t;
    // Runs one of the program's commands for `page`; `reply` may be called on any thread,
    // exactly once.
    using CommandHandler =
        std::function<void(std::string name, nlohmann::json args, Reply reply, PageId page)>;
    // A page has gone: reloaded, or its window closed. Called on the main thread.
    using PageGoneHandler = std::function<void(PageId page)>;
    using MenuHandler = std::function<void(const std::string& id)>;
    using SetupHook = std::function<std::expected<void, std::string>(Application&)>;
    // Answers one line that another process sent; the answer goes back to it as one line.
    using RequestHandler = std::function<std::string(std::string_view line)>;

    Application(ShellConfig config, CommandHandler commands, PageGoneHandler page_gone = {});
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Creates the main window, runs `setup` once, then the event loop until the last window
    // has closed. Returns the process exit status; a failed setup ends the run with status 1.
    int run(SetupHook setup);

    // Puts the menu bar on every window, present and future; custom items call `on_item`.
    [[nodiscard]] std::expected<void, std::string> install_menu(std::vector<Submenu> menu,
                                                                MenuHandler on_item);

    // Broadcasts to every window's page; callable from any thread.
    [[nodiscard]] EventSink& events();

    // Desktop notifications; callable from any thread once run() has started the application
    // (a page calls only after that).
    [[nodiscard]] DesktopNotifier& notifier();

    // Answers requests arriving on a listening unix socket (not owned; it must outlive the
    // run) on the main thread, one line each way.
    void serve_requests(int listening_fd, RequestHandler handler);

    // Raises the main window, if it is still open. `activation_token` comes from the desktop
    // that launched the asking process (XDG_ACTIVATION_TOKEN or DESKTOP_STARTUP_ID).
    void present_main_window(const std::string& activation_token);

    // Sends an event to the main window's page alone, held until that page has said that it
    // listens ("shell.window.ready"), so a request made while it starts is not lost.
    void send_to_main_window(std::string event, nlohmann::json payload);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pimlet::shell
