/*
 * Pins down the application menu as data: its submenus, labels, ids, keys and flags, with no
 * window or toolkit involved. Each test builds the table with application_menu and walks submenus
 * and items, directly or through items_with. Some tests compare complete lists, so adding, moving
 * or renaming an item means changing the expectation here too.
 */
#include "shell/menu_table.h"

#include <gtest/gtest.h>

#include <set>

namespace pimlet::shell {
namespace {

// Collects matches across all submenus in table order. The pointers lead into the menu passed in,
// so the caller must keep that menu in a variable for as long as it uses them. An action that no
// item has gives an empty list.
std::vector<const MenuItem*> items_with(const std::vector<Submenu>& menu, MenuAction action) {
    std::vector<const MenuItem*> found;
    for (const auto& submenu : menu) {
        for (const auto& item : submenu.items) {
            if (item.action == action) found.push_back(&item);
        }
    }
    return found;
}

TEST(ApplicationMenu, HasFiveSubmenusInOrder) {
    const auto menu = application_menu("Pimlet");
    std::vector<std::string> titles;
    for (const auto& submenu : menu) titles.push_back(submenu.title);
    // Comparing the whole list catches a missing, extra or misplaced submenu alike.
    EXPECT_EQ(titles, (std::vector<std::string>{"Pimlet", "File", "Edit", "View", "Window"}));
}

// Only items with the custom action are compared. The order counts as well, since rows are matched
// by position through the whole table.
TEST(ApplicationMenu, CustomItemsCarryTheirIdsAndAccelerators) {
    struct Expected {
        std::string submenu, label, id, accelerator;
    };
    std::vector<Expected> expected = {
        {"Pimlet", "Preferences…", "prefs", "<Control>comma"},
        {"File", "New Terminal", "new_tab", "<Shift><Control>t"},
        {"File", "New Tab in Worktree…", "new_worktree_tab", ""},
        {"File", "Close Terminal", "close_tab", "<Shift><Control>w"},
        {"View", "Clear Terminal", "clear", "<Shift><Control>k"},
        {"View", "Toggle Sidebar", "toggle_sidebar", "<Shift><Control>b"},
        {"Window", "Next Terminal", "next_tab", "<Shift><Control>bracketright"},
        {"Window", "Previous Terminal", "prev_tab", "<Shift><Control>bracketleft"},
        {"Window", "Next Tab Needing Attention", "next_attention", "<Shift><Control>j"},
    };
    // Adds nine rows to the nine above, for 18 in all; n = 3 gives "Terminal 3", "tab_3" and
    // "<Control>3". They come last because they close the last submenu.
    for (int n = 1; n <= 9; ++n) {
        const auto digit = std::to_string(n);
        expected.push_back({"Window", "Terminal " + digit, "tab_" + digit, "<Control>" + digit});
    }
    std::vector<Expected> actual;
    for (const auto& submenu : application_menu("Pimlet")) {
        for (const auto& item : submenu.items) {
            if (item.action == MenuAction::custom) {
                actual.push_back({submenu.title, item.label, item.id, item.accelerator});
            }
        }
    }
    // Stops the test on a length mismatch, since the loop below indexes both lists with one
    // counter.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].submenu, expected[i].submenu) << i;
        EXPECT_EQ(actual[i].label, expected[i].label) << i;
        EXPECT_EQ(actual[i].id, expected[i].id) << i;
        EXPECT_EQ(actual[i].accelerator, expected[i].accelerator) << i;
    }
}

TEST(ApplicationMenu, CloseWindowHasNoKeySoCtrlShiftWClosesATerminal) {
    const auto menu = application_menu("Pimlet");
    const auto close_window = items_with(menu, MenuAction::close_window);
    // The lookup must find exactly one item before its first element is read.
    ASSERT_EQ(close_window.size(), 1u);
    EXPECT_EQ(close_window[0]->label, "Close Window");
    // Shift+Ctrl+W belongs to "Close Terminal"; a key here could close the whole window instead of
    // one terminal.
    EXPECT_TRUE(close_window[0]->accelerator.empty());
}

TEST(ApplicationMenu, NoTwoItemsClaimTheSameKey) {
    std::set<std::string> seen;
    for (const auto& submenu : application_menu("Pimlet")) {
        for (const auto& item : submenu.items) {
            if (!item.accelerator.empty()) {
                // insert reports false in second when the key is already in the set, so the
                // failure names the later of the two claimants.
                EXPECT_TRUE(seen.insert(item.accelerator).second) << item.accelerator;
            }
            // Alternative keys share the same set, so they may clash neither with each other nor
            // with a main key.
            for (const auto& other : item.other_accelerators) {
                EXPECT_TRUE(seen.insert(other).second) << other;
            }
        }
    }
}

TEST(ApplicationMenu, EditKeysButCopyAreLeftToTheWebViewSoThePageSeesThemFirst) {
    const auto menu = application_menu("Pimlet");
    for (const auto action : {MenuAction::undo, MenuAction::redo, MenuAction::cut,
                              MenuAction::paste, MenuAction::select_all}) {
        const auto items = items_with(menu, action);
        ASSERT_EQ(items.size(), 1u);
        // The flag marks a key that the menu shows but does not claim, so the key press is left
        // for the page.
        EXPECT_TRUE(items[0]->accelerator_is_hint) << items[0]->label;
    }
    const auto copy = items_with(menu, MenuAction::copy);
    ASSERT_EQ(copy.size(), 1u);
    // Copy is the exception: its key is really bound by the menu.
    EXPECT_FALSE(copy[0]->accelerator_is_hint);
    EXPECT_EQ(copy[0]->accelerator, "<Shift><Control>c");
    // Outside Edit a hint would leave an item whose key does nothing through the menu.
    for (const auto& submenu : menu) {
        if (submenu.title == "Edit") continue;
        for (const auto& item : submenu.items) EXPECT_FALSE(item.accelerator_is_hint) << item.label;
    }
}

TEST(ApplicationMenu, OnlyMovingThroughTabsAndZoomingRepeatWhileHeld) {
    std::set<std::string> repeating;
    for (const auto& submenu : application_menu("Pimlet")) {
        for (const auto& item : submenu.items) {
            if (item.repeats) repeating.insert(item.label);
        }
    }
    // Equality of the sets works both ways: these four must repeat and nothing else may. "Next Tab
    // Needing Attention" moves between tabs too, yet it does not repeat.
    EXPECT_EQ(repeating,
              (std::set<std::string>{"Next Terminal", "Previous Terminal", "Zoom In", "Zoom Out"}));
}

TEST(ApplicationMenu, StandardItemsUseTheApplicationName) {
    const auto menu = application_menu("Pimlet");
    // The name passed to application_menu is worked into these labels, so "Pimlet" yields "About
    // Pimlet".
    EXPECT_EQ(items_with(menu, MenuAction::about)[0]->label, "About Pimlet");
    EXPECT_EQ(items_with(menu, MenuAction::quit)[0]->label, "Quit Pimlet");
    EXPECT_EQ(items_with(menu, MenuAction::quit)[0]->accelerator, "<Control>q");
    EXPECT_EQ(items_with(menu, MenuAction::toggle_fullscreen)[0]->accelerator, "F11");
    EXPECT_EQ(items_with(menu, MenuAction::zoom_in)[0]->accelerator, "<Control>equal");
    EXPECT_EQ(items_with(menu, MenuAction::zoom_out)[0]->accelerator, "<Control>minus");
    EXPECT_EQ(items_with(menu, MenuAction::zoom_reset)[0]->accelerator, "<Control>0");
}

}  // namespace
}  // namespace pimlet::shell
