/*
 * Connects the menu and the output pump to the shell's event sink, which both use by reference or
 * are handed.
 */
#include "app/setup_hook.h"

#include "shell/menu_table.h"

namespace pimlet {

std::expected<void, std::string> run_setup_hook(shell::Application& app, AppState& state,
                                                RunningServices& services) {
    EventSink& events = app.events();
    auto menu = app.install_menu(shell::application_menu("Pimlet"), [&events](const std::string& id) {
        events.emit("menu-event", id);
    });
    // Returns before the pump is created, so `services.pump` stays null and the caller must test
    // it before stopping it.
    if (!menu) return std::unexpected("cannot build the menu: " + menu.error());

    services.pump = std::make_unique<OutputPump>(state, events);
    services.pump->start();
    return {};
}

}  // namespace pimlet
