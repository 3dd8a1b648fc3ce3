#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <mutex>
#include <string>

#include "support/platform_interfaces.h"

namespace pimlet::shell {

// The count on the desktop launcher's icon, through the com.canonical.Unity.LauncherEntry
// "Update" signal that GNOME docks and KDE understand. Without a session bus it does nothing.
// No call waits on the bus longer than kBusTimeout: a wedged bus costs one such wait, once, and
// the badge then stays off. Callable from any thread.
class LauncherBadge final : public DockBadge {
  public:
    static constexpr unsigned kBusTimeoutMs = 1000;

    explicit LauncherBadge(std::string desktop_file_id)
        : app_uri_("application://" + std::move(desktop_file_id)) {}
    ~LauncherBadge() override;

    void set_count(uint32_t count) override;

  private:
    GDBusConnection* connection();

    std::string app_uri_;
    std::mutex mutex_;
    bool tried_ = false;
    GDBusConnection* connection_ = nullptr;
};

}  // namespace pimlet::shell
