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
    return runtime != nullptr && std::filesystem::exists(std::filesystem::path(runtime) / "bus", error);
}

}  // namespace

LauncherBadge::~LauncherBadge() {
    if (connection_ != nullptr) g_object_unref(connection_);
}

GDBusConnection* LauncherBadge::connection() {
    if (!tried_) {
        tried_ = true;
        if (session_bus_present()) connection_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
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
    g_dbus_connection_emit_signal(bus, nullptr, "/com/tollen/pimlet",
                                  "com.canonical.Unity.LauncherEntry", "Update",
                                  g_variant_new("(sa{sv})", app_uri_.c_str(), &properties),
                                  nullptr);
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
}

}  // namespace pimlet::shell
