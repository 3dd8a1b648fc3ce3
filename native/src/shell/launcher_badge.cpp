#include "shell/launcher_badge.h"

#include <cstdlib>
#include <filesystem>

namespace pimlet::shell {
namespace {

// Asking GLib for the session bus when there is none would start one through dbus-launch;
// a badge is not worth a stray daemon.
bool session_bus_present() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        address != nullptr && address[0] != '\0') {
        return true;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code error;
    return runtime != nullptr &&
           std::filesystem::exists(std::filesystem::path(runtime) / "bus", error);
}

// Connects to the session bus, giving up after `timeout_ms`. The connection is made on a main
// context of this call's own, so nothing else needs to run for it and nothing else waits for it;
// an attempt given up on ends in the background and is dropped.
GDBusConnection* connect_within(unsigned timeout_ms) {
    struct Attempt {
        GDBusConnection* connection = nullptr;
        bool done = false;
    };
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GCancellable* cancellable = g_cancellable_new();
    // Left behind when the attempt is given up on: its answer would come on this context,
    // which nobody runs any more, so it is never freed under a callback still to come.
    auto* attempt = new Attempt;
    g_bus_get(
        G_BUS_TYPE_SESSION, cancellable,
        [](GObject*, GAsyncResult* result, gpointer data) {
            auto* answered = static_cast<Attempt*>(data);
            answered->connection = g_bus_get_finish(result, nullptr);
            answered->done = true;
        },
        attempt);
    bool timed_out = false;
    GSource* timer = g_timeout_source_new(timeout_ms);
    g_source_set_callback(
        timer,
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &timed_out, nullptr);
    g_source_attach(timer, context);
    while (!attempt->done && !timed_out) g_main_context_iteration(context, TRUE);
    g_source_destroy(timer);
    g_source_unref(timer);
    GDBusConnection* connection = nullptr;
    if (attempt->done) {
        connection = attempt->connection;
        delete attempt;
    } else {
        g_cancellable_cancel(cancellable);
    }
    g_object_unref(cancellable);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    return connection;
}

}  // namespace

LauncherBadge::~LauncherBadge() {
    if (connection_ != nullptr) g_object_unref(connection_);
}

GDBusConnection* LauncherBadge::connection() {
    if (!tried_) {
        tried_ = true;
        if (session_bus_present()) connection_ = connect_within(kBusTimeoutMs);
    }
    return connection_;
}

void LauncherBadge::set_count(uint32_t count) {
    std::lock_guard guard(mutex_);
    GDBusConnection* bus = connection();
    if (bus == nullptr) return;
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&properties, "{sv}", "count", g_variant_new_int64(count));
    g_variant_builder_add(&properties, "{sv}", "count-visible", g_variant_new_boolean(count > 0));
    g_dbus_connection_emit_signal(
        bus, nullptr, "/com/tollen/pimlet", "com.canonical.Unity.LauncherEntry", "Update",
        g_variant_new("(sa{sv})", app_uri_.c_str(), &properties), nullptr);
    // The connection's own thread sends the signal; flushing here would wait on the bus, and a
    // wedged bus would hold this worker with it.
}

}  // namespace pimlet::shell
