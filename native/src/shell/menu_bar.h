#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <vector>

#include "shell/menu_table.h"

namespace pimlet::shell {

// A GTK menu bar for one window from the menu table. Accelerators go into `accelerators`,
// which the window carries, so they work in whichever window has the focus.
[[nodiscard]] GtkWidget* build_menu_bar(const std::vector<Submenu>& menu,
                                        GtkAccelGroup* accelerators,
                                        std::function<void(const MenuItem&)> on_activate);

}  // namespace pimlet::shell
