#pragma once

#include <string>
#include <vector>

namespace pimlet::shell {

// What choosing a menu item does. `custom` items only announce their id to the pages; the
// others are the desktop's standard actions, carried out natively.
enum class MenuAction {
    custom,
    separator,
    about,
    quit,
    close_window,
    undo,
    redo,
    cut,
    copy,
    paste,
    select_all,
    toggle_fullscreen,
    zoom_in,
    zoom_out,
    zoom_reset,
    minimize,
    toggle_maximize,
};

struct MenuItem {
    MenuAction action = MenuAction::separator;
    std::string label;
    std::string id;           // custom items only: the "menu-event" payload
    std::string accelerator;  // GTK accelerator syntax ("<Control>t"), empty for none
    // Further keys for the same item, not shown (the keypad's, the shifted symbol's).
    std::vector<std::string> other_accelerators;
    // Shown beside the label but left to the web view, which performs the edit itself and lets
    // the page see the key first (the composer needs Ctrl+C for the interrupt character).
    bool accelerator_is_hint = false;
    // Whether a held key acts again at each repeat (moving through tabs, zooming). Anything
    // else acts once per press: a held key must not open or close a row of tabs.
    bool repeats = false;
};

struct Submenu {
    std::string title;
    std::vector<MenuItem> items;
};

// The application menu bar, in order: Pimlet, File, Edit, View, Window. An item's key reaches
// the page first (see WebWindow), so where a terminal has the keys, a key it sends is the
// terminal's; the tab keys take Shift as well, which a terminal sends nothing for, so they act
// wherever the focus is.
[[nodiscard]] std::vector<Submenu> application_menu(const std::string& app_name);

}  // namespace pimlet::shell
