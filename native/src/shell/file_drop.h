#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <nlohmann/json.hpp>

namespace pimlet::shell {

// Reports files dragged in from outside onto a web view as "over", "drop" (absolute paths) and
// "leave" payloads. Drags that start inside the page (tabs, queued prompts) are left to WebKit.
// Main thread only.
class FileDropTarget {
  public:
    using Report = std::function<void(nlohmann::json payload)>;

    FileDropTarget() = default;
    ~FileDropTarget();
    FileDropTarget(const FileDropTarget&) = delete;
    FileDropTarget& operator=(const FileDropTarget&) = delete;

    void attach(GtkWidget* view, Report report);

  private:
    static gboolean on_motion(GtkWidget*, GdkDragContext*, gint x, gint y, guint time, gpointer);
    static void on_leave(GtkWidget*, GdkDragContext*, guint time, gpointer);
    static gboolean on_drop(GtkWidget*, GdkDragContext*, gint x, gint y, guint time, gpointer);
    static void on_data(GtkWidget*, GdkDragContext*, gint x, gint y, GtkSelectionData*, guint info,
                        guint time, gpointer);
    static gboolean on_deferred_leave(gpointer);

    static bool carries_files(GdkDragContext* context);

    GtkWidget* view_ = nullptr;
    Report report_;
    bool dragging_files_ = false;
    bool awaiting_data_ = false;
    int last_x_ = -1;
    int last_y_ = -1;
    // GTK sends "leave" just before "drop"; the leave is held back until the drop had its chance.
    guint leave_source_ = 0;
};

}  // namespace pimlet::shell
