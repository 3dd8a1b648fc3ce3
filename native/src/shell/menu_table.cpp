/*
 * Describes the menu bar as plain data, without touching GTK. Small helpers each fill in or change
 * one MenuItem and return it, so they nest, as in also(repeating(standard(...))). application_menu
 * lists the submenus and their items in the order in which they are shown.
 */
#include "shell/menu_table.h"

namespace pimlet::shell {
namespace {

// Leaves the id empty and both flags false. Without an accelerator argument the item has no key.
MenuItem standard(MenuAction action, std::string label, std::string accelerator = {}) {
    MenuItem item;
    item.action = action;
    item.label = std::move(label);
    item.accelerator = std::move(accelerator);
    return item;
}

MenuItem custom(std::string label, std::string id, std::string accelerator) {
    auto item = standard(MenuAction::custom, std::move(label), std::move(accelerator));
    item.id = std::move(id);
    return item;
}

// The key is shown but not registered as an accelerator. Copy below is built with standard
// instead, so its Ctrl+Shift+C does activate the item.
MenuItem edit(MenuAction action, std::string label, std::string accelerator) {
    auto item = standard(action, std::move(label), std::move(accelerator));
    item.accelerator_is_hint = true;
    return item;
}

MenuItem repeating(MenuItem item) {
    item.repeats = true;
    return item;
}

// Replaces the list instead of adding to it, so give all further keys in one call.
MenuItem also(MenuItem item, std::vector<std::string> other_accelerators) {
    item.other_accelerators = std::move(other_accelerators);
    return item;
}

// A default MenuItem already has the separator action.
MenuItem separator() { return {}; }

}  // namespace

// app_name is used as the first submenu's title and inside its About and Quit labels.
std::vector<Submenu> application_menu(const std::string& app_name) {
    std::vector<Submenu> menu;
    menu.push_back({app_name,
                    {
                        standard(MenuAction::about, "About " + app_name),
                        separator(),
                        custom("Preferences…", "prefs", "<Control>comma"),
                        separator(),
                        standard(MenuAction::quit, "Quit " + app_name, "<Control>q"),
                    }});
    // Ctrl+T, Ctrl+W, Ctrl+K and Ctrl+B are the shell's and its programs' (transpose, erase a
    // word, kill the line, tmux's prefix), so the tab keys take Shift as well, as Linux
    // terminals do. Close Window has no key: Ctrl+Shift+W belongs to Close Terminal.
    menu.push_back({"File",
                    {
                        custom("New Terminal", "new_tab", "<Shift><Control>t"),
                        custom("New Tab in Worktree…", "new_worktree_tab", ""),
                        custom("Close Terminal", "close_tab", "<Shift><Control>w"),
                        separator(),
                        standard(MenuAction::close_window, "Close Window"),
                    }});
    menu.push_back({"Edit",
                    {
                        edit(MenuAction::undo, "Undo", "<Control>z"),
                        edit(MenuAction::redo, "Redo", "<Shift><Control>z"),
                        separator(),
                        edit(MenuAction::cut, "Cut", "<Control>x"),
                        // Ctrl+C stays the interrupt wherever a terminal has the keys; Shift
                        // makes it a copy there too. Ctrl+C still copies in a text field.
                        standard(MenuAction::copy, "Copy", "<Shift><Control>c"),
                        edit(MenuAction::paste, "Paste", "<Control>v"),
                        edit(MenuAction::select_all, "Select All", "<Control>a"),
                    }});
    // The keypad's keys and the plus sign have key names of their own, so each must be listed to
    // work. Only the main accelerator is shown beside the label. Zooming repeats while the key is
    // held; Actual Size acts once per press.
    menu.push_back(
        {"View",
         {
             custom("Clear Terminal", "clear", "<Shift><Control>k"),
             separator(),
             custom("Toggle Sidebar", "toggle_sidebar", "<Shift><Control>b"),
             separator(),
             also(repeating(standard(MenuAction::zoom_in, "Zoom In", "<Control>equal")),
                  {"<Control>plus", "<Control>KP_Add"}),
             also(repeating(standard(MenuAction::zoom_out, "Zoom Out", "<Control>minus")),
                  {"<Control>KP_Subtract"}),
             also(standard(MenuAction::zoom_reset, "Actual Size", "<Control>0"), {"<Control>KP_0"}),
             separator(),
             standard(MenuAction::toggle_fullscreen, "Full Screen", "F11"),
         }});
    // Kept in a variable because the loop below appends the numbered items after the last
    // separator. The bracket keys need no further accelerators here: build_item adds the shifted
    // symbol for a key that takes Shift.
    Submenu window{
        "Window",
        {
            standard(MenuAction::minimize, "Minimize", "<Control>m"),
            standard(MenuAction::toggle_maximize, "Maximize"),
            separator(),
            repeating(custom("Next Terminal", "next_tab", "<Shift><Control>bracketright")),
            repeating(custom("Previous Terminal", "prev_tab", "<Shift><Control>bracketleft")),
            custom("Next Tab Needing Attention", "next_attention", "<Shift><Control>j"),
            separator(),
        }};
    // For n = 3 this gives the label "Terminal 3", the id "tab_3" and the key Ctrl+3. The range
    // cannot simply grow: 10 would give "<Control>10", which names no key, and Ctrl+0 already
    // belongs to Actual Size.
    for (int n = 1; n <= 9; ++n) {
        const auto digit = std::to_string(n);
        window.items.push_back(custom("Terminal " + digit, "tab_" + digit, "<Control>" + digit));
    }
    menu.push_back(std::move(window));
    return menu;
}

}  // namespace pimlet::shell
