/*
 * Opens a native file or folder chooser and returns at once; the answer comes later through the
 * "response" signal. A heap-allocated Pending carries the callback from show_open_dialog() to
 * on_response(), which calls it and then frees both the record and the dialog.
 */
#include "shell/file_dialog.h"

namespace pimlet::shell {
namespace {

struct Pending {
    bool multiple;
    std::function<void(BridgeResult)> done;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    nlohmann::ordered_json result = nullptr;
    if (response == GTK_RESPONSE_ACCEPT) {
        nlohmann::ordered_json paths = nlohmann::ordered_json::array();
        GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
        for (GSList* node = files; node != nullptr; node = node->next) {
            paths.push_back(std::string(static_cast<char*>(node->data)));
        }
        // The list and its strings are ours to free; paths already holds copies.
        g_slist_free_full(files, g_free);
        // An accepted selection without any filename gives an empty list with multiple, and null
        // without it.
        if (pending->multiple) {
            result = paths;
        } else if (!paths.empty()) {
            result = paths.front();
        }
    }
    pending->done(result);
    delete pending;
    // Drops the reference that gtk_file_chooser_native_new() returned, which has to last while the
    // dialog is shown.
    g_object_unref(dialog);
}

}  // namespace

void show_open_dialog(GtkWindow* parent, const std::string& title, bool multiple, bool directory,
                      std::function<void(BridgeResult)> done) {
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        title.c_str(), parent,
        directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr,
        nullptr);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), multiple);
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), TRUE);
    auto* pending = new Pending{multiple, std::move(done)};
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace pimlet::shell
