#pragma once

#include <expected>
#include <string>

#include "main/commands/app_state.h"
#include "main/commands/output_pump.h"
#include "shell/application.h"

namespace pimlet {

// What the setup hook starts and keeps: the output pump lives from the hook to the end of run.
struct RunningServices {
    std::unique_ptr<OutputPump> pump;
};

// Runs once on the main thread after the main window exists: installs the menu, forwards menu
// choices to every window as "menu-event", and starts the output pump. There is no window
// backdrop on Linux: windows are opaque and the page paints its own base colour.
[[nodiscard]] std::expected<void, std::string> run_setup_hook(shell::Application& app,
                                                              AppState& state,
                                                              RunningServices& services);

}  // namespace pimlet
