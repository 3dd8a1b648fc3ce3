/*
 * Connects the app's long-running parts to the event sink once the window is there: menu choices,
 * terminal output and history file changes. The menu comes first because it alone can fail the
 * setup, and a failure then leaves nothing started.
 */
#include "app/setup_hook.h"

#include <glib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "services/shell_history.h"
#include "shell/menu_table.h"

namespace pimlet {
namespace {

// Without the watch the app runs on; the history shows what the files held when last searched.
std::unique_ptr<FileChangeWatch> watch_history_files(EventSink& events) {
    const char* home = std::getenv("HOME");
    // Without HOME there are no paths to look for, so the watch is left out without a warning.
    if (home == nullptr) return nullptr;
    std::vector<std::string> paths;
    for (const ShellHistoryFile& file : shell_history_files(home)) paths.push_back(file.path);
    // The callback holds the sink by reference, so the watch must be gone before the sink is.
    auto watch =
        FileChangeWatch::start(paths, [&events] { events.emit("shell-history-changed", nullptr); });
    if (!watch) {
        g_warning("not watching the shell history files: %s", watch.error().c_str());
        return nullptr;
    }
    return std::move(*watch);
}

}  // namespace

void RunningServices::stop() {
    // The pump is null when the setup failed at the menu, and stop must still work then.
    if (pump) pump->stop();
    history_watch.reset();
}

std::expected<void, std::string> run_setup_hook(shell::Application& app, AppState& state,
                                                RunningServices& services) {
    EventSink& events = app.events();
    auto menu =
        app.install_menu(shell::application_menu("Pimlet"),
                         [&events](const std::string& id) { events.emit("menu-event", id); });
    if (!menu) return std::unexpected("cannot build the menu: " + menu.error());

    services.pump = std::make_unique<OutputPump>(state, events);
    services.pump->start();
    services.history_watch = watch_history_files(events);
    return {};
}

}  // namespace pimlet
