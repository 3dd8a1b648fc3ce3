#pragma once

#include <expected>
#include <string>

#include "commands/app_state.h"
#include "commands/output_pump.h"
#include "services/file_change_watch.h"
#include "shell/application.h"

namespace pimlet {

// What the setup hook starts and keeps, from the hook to the end of run: the output pump and the
// watch on the shells' history files.
struct RunningServices {
    std::unique_ptr<OutputPump> pump;
    std::unique_ptr<FileChangeWatch> history_watch;

    // Both talk to the shell's event queue, so they stop before the shell goes.
    void stop();
};

// Runs once on the main thread after the main window exists: installs the menu, forwards menu
// choices to every window as "menu-event", starts the output pump, and tells every window
// "shell-history-changed" whenever a shell writes its history file. There is no window
// backdrop on Linux: windows are opaque and the page paints its own base colour.
[[nodiscard]] std::expected<void, std::string> run_setup_hook(shell::Application& app,
                                                              AppState& state,
                                                              RunningServices& services);

}  // namespace pimlet
