#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "shell/bridge_message.h"

namespace pimlet::shell {

// The native open dialog, shown without blocking the main loop. `done` receives null when the
// user cancels, one path, or (with `multiple`) a list of paths.
void show_open_dialog(GtkWindow* parent, const std::string& title, bool multiple, bool directory,
                      std::function<void(BridgeResult)> done);

}  // namespace pimlet::shell
