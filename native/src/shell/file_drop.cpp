/*
 * Listens to GTK's drag signals on one widget and turns a file drag from outside into JSON
 * payloads for the report callback. Motion claims the drag and sets dragging_files_, without which
 * the leave and drop handlers do nothing. A drop then requests the URI list and sets
 * awaiting_data_; the data handler clears both flags and reports the paths. A leave is settled in
 * an idle callback, which a further motion or a drop cancels.
 */
#include "shell/file_drop.h"

#include <string>

namespace pimlet::shell {
namespace {

GdkAtom uri_list_atom() { return gdk_atom_intern_static_string("text/uri-list"); }

}  // namespace

FileDropTarget::~FileDropTarget() {
    // The idle source and the signal handlers hold a bare pointer to this object, so neither may
    // outlive it.
    if (leave_source_ != 0) g_source_remove(leave_source_);
    if (view_ != nullptr) g_signal_handlers_disconnect_by_data(view_, this);
}

void FileDropTarget::attach(GtkWidget* view, Report report) {
    view_ = view;
    report_ = std::move(report);
    g_signal_connect(view, "drag-motion", G_CALLBACK(on_motion), this);
    g_signal_connect(view, "drag-leave", G_CALLBACK(on_leave), this);
    g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), this);
    g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data), this);
}

bool FileDropTarget::carries_files(GdkDragContext* context) {
    for (GList* item = gdk_drag_context_list_targets(context); item != nullptr; item = item->next) {
        if (GDK_POINTER_TO_ATOM(item->data) == uri_list_atom()) return true;
    }
    return false;
}

gboolean FileDropTarget::on_motion(GtkWidget*, GdkDragContext* context, gint x, gint y, guint time,
                                   gpointer data) {
    auto* self = static_cast<FileDropTarget*>(data);
    // GTK knows a source widget only for drags begun in this application. FALSE passes those, and
    // drags without a URI list, on to the widget's own handler.
    if (gtk_drag_get_source_widget(context) != nullptr || !carries_files(context)) return FALSE;
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    if (self->leave_source_ != 0) {
        g_source_remove(self->leave_source_);
        self->leave_source_ = 0;
    }
    // Motion at an unchanged position is still accepted above but not reported again.
    const bool moved = !self->dragging_files_ || x != self->last_x_ || y != self->last_y_;
    self->dragging_files_ = true;
    self->last_x_ = x;
    self->last_y_ = y;
    if (moved) {
        self->report_({{"type", "over"}, {"paths", nlohmann::json::array()}, {"x", x}, {"y", y}});
    }
    return TRUE;
}

void FileDropTarget::on_leave(GtkWidget* widget, GdkDragContext*, guint, gpointer data) {
    auto* self = static_cast<FileDropTarget*>(data);
    if (!self->dragging_files_) return;
    // Stops the widget's own leave handler. dragging_files_ stays set, since on_drop refuses a
    // drop without it.
    g_signal_stop_emission_by_name(widget, "drag-leave");
    if (self->leave_source_ == 0) self->leave_source_ = g_idle_add(on_deferred_leave, self);
}

gboolean FileDropTarget::on_deferred_leave(gpointer data) {
    auto* self = static_cast<FileDropTarget*>(data);
    self->leave_source_ = 0;
    if (self->dragging_files_ && !self->awaiting_data_) {
        self->dragging_files_ = false;
        self->report_({{"type", "leave"}});
    }
    return G_SOURCE_REMOVE;
}

gboolean FileDropTarget::on_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                                 guint time, gpointer data) {
    auto* self = static_cast<FileDropTarget*>(data);
    if (!self->dragging_files_) return FALSE;
    if (self->leave_source_ != 0) {
        g_source_remove(self->leave_source_);
        self->leave_source_ = 0;
    }
    self->awaiting_data_ = true;
    self->last_x_ = x;
    self->last_y_ = y;
    gtk_drag_get_data(widget, context, uri_list_atom(), time);
    return TRUE;
}

void FileDropTarget::on_data(GtkWidget* widget, GdkDragContext* context, gint, gint,
                             GtkSelectionData* selection, guint, guint time, gpointer data) {
    auto* self = static_cast<FileDropTarget*>(data);
    if (!self->awaiting_data_) return;
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    self->awaiting_data_ = false;
    self->dragging_files_ = false;
    nlohmann::json paths = nlohmann::json::array();
    if (gchar** uris = gtk_selection_data_get_uris(selection); uris != nullptr) {
        for (gchar** uri = uris; *uri != nullptr; ++uri) {
            // Null for a URI that names no local file, such as an http one; that entry is skipped.
            if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr); path != nullptr) {
                if (g_path_is_absolute(path)) paths.push_back(std::string(path));
                g_free(path);
            }
        }
        g_strfreev(uris);
    }
    // Without a usable path the drop counts as failed. FALSE tells the source not to delete its
    // files, as this is a copy.
    gtk_drag_finish(context, !paths.empty(), FALSE, time);
    // Sent even with no paths, at the position on_drop stored.
    self->report_({{"type", "drop"}, {"paths", paths}, {"x", self->last_x_}, {"y", self->last_y_}});
}

}  // namespace pimlet::shell
