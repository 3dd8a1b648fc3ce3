/*
 * Turns the menu table into GTK widgets for one window. Each item except a separator carries its
 * own copy of its MenuItem, so the table may go away once the bar is built. A click and a
 * registered accelerator both raise the widget's "activate" signal, which passes that copy to the
 * one handler shared by the whole bar.
 */
#include "shell/menu_bar.h"

#include <memory>

namespace pimlet::shell {
namespace {

// Owned by the signal connection of one widget. The shared pointer keeps the handler alive until
// the last item is gone.
struct Activation {
    MenuItem item;
    std::shared_ptr<std::function<void(const MenuItem&)>> handler;
};

void on_item_activate(GtkMenuItem*, gpointer data) {
    auto* activation = static_cast<Activation*>(data);
    (*activation->handler)(activation->item);
}

// GLib calls this when the connection goes, at the latest with the widget, so on_item_activate
// must not free the data.
void free_activation(gpointer data, GClosure*) { delete static_cast<Activation*>(data); }

// With Shift held, "]" arrives as "}" on most layouts; GTK matches the key the user actually
// produced, so a shifted accelerator also listens for the shifted symbol of the same key.
guint shifted_keyval(guint key) {
    GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_display_get_default());
    GdkKeymapKey* entries = nullptr;
    gint count = 0;
    guint shifted = 0;
    // Only the first key that produces the symbol is asked, with Shift added in that key's own
    // layout group. On a US layout bracketright gives braceright. If no key produces the symbol,
    // the result stays 0 and the caller adds nothing.
    if (gdk_keymap_get_entries_for_keyval(keymap, key, &entries, &count) && count > 0) {
        gdk_keymap_translate_keyboard_state(keymap, entries[0].keycode, GDK_SHIFT_MASK,
                                            entries[0].group, &shifted, nullptr, nullptr, nullptr);
    }
    g_free(entries);
    return shifted;
}

GtkWidget* build_item(const MenuItem& item, GtkAccelGroup* accelerators,
                      const std::shared_ptr<std::function<void(const MenuItem&)>>& handler) {
    if (item.action == MenuAction::separator) return gtk_separator_menu_item_new();
    GtkWidget* widget = gtk_menu_item_new_with_label(item.label.c_str());
    if (!item.accelerator.empty()) {
        guint key = 0;
        GdkModifierType modifiers{};
        gtk_accelerator_parse(item.accelerator.c_str(), &key, &modifiers);
        // The parser sets the key to 0 for text it cannot read. The item then still works by
        // mouse, but its other accelerators are skipped too.
        if (key != 0) {
            // A hint is only drawn on the label. It never enters the accelerator group, so
            // pressing the key does not activate this item.
            if (item.accelerator_is_hint) {
                gtk_accel_label_set_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(widget))), key,
                                          modifiers);
            } else {
                gtk_widget_add_accelerator(widget, "activate", accelerators, key, modifiers,
                                           GTK_ACCEL_VISIBLE);
                if ((modifiers & GDK_SHIFT_MASK) != 0) {
                    const guint shifted = shifted_keyval(key);
                    // A key that Shift does not change would only be registered twice.
                    if (shifted != 0 && shifted != key) {
                        gtk_widget_add_accelerator(widget, "activate", accelerators, shifted,
                                                   modifiers, GtkAccelFlags{});
                    }
                }
                for (const auto& other : item.other_accelerators) {
                    guint other_key = 0;
                    GdkModifierType other_modifiers{};
                    gtk_accelerator_parse(other.c_str(), &other_key, &other_modifiers);
                    if (other_key == 0) continue;
                    gtk_widget_add_accelerator(widget, "activate", accelerators, other_key,
                                               other_modifiers, GtkAccelFlags{});
                }
            }
        }
    }
    // From here the connection owns the Activation, and free_activation is its only release.
    g_signal_connect_data(widget, "activate", G_CALLBACK(on_item_activate),
                          new Activation{item, handler}, free_activation, GConnectFlags{});
    return widget;
}

}  // namespace

GtkWidget* build_menu_bar(const std::vector<Submenu>& menu, GtkAccelGroup* accelerators,
                          std::function<void(const MenuItem&)> on_activate) {
    auto handler = std::make_shared<std::function<void(const MenuItem&)>>(std::move(on_activate));
    GtkWidget* bar = gtk_menu_bar_new();
    for (const auto& submenu : menu) {
        GtkWidget* title = gtk_menu_item_new_with_label(submenu.title.c_str());
        GtkWidget* items = gtk_menu_new();
        gtk_menu_set_accel_group(GTK_MENU(items), accelerators);
        for (const auto& item : submenu.items) {
            gtk_menu_shell_append(GTK_MENU_SHELL(items), build_item(item, accelerators, handler));
        }
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(title), items);
        gtk_menu_shell_append(GTK_MENU_SHELL(bar), title);
    }
    // The bar is returned with a floating reference, which the container it is added to takes
    // over.
    return bar;
}

}  // namespace pimlet::shell
