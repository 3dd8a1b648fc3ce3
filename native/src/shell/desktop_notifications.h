#pragma once

#include <gio/gio.h>

#include <atomic>
#include <string>

#include "shell/main_thread_queue.h"
#include "support/platform_interfaces.h"

namespace pimlet::shell {

// Desktop notifications through GApplication (GNotification): the desktop's own service where
// it has one (GNOME's), else the freedesktop.org notification server on the session bus. A
// click on one activates the application's "show-tab" action with the notice's window label and
// tab id, which the pages hear as "notification-clicked". Without a session bus every call
// answers an error. show() and withdraw() may be called from any thread; the rest runs on the
// main thread.
class DesktopNotifications final : public DesktopNotifier {
  public:
    static constexpr const char* kShowTabAction = "show-tab";
    static constexpr const char* kClickedEvent = "notification-clicked";

    explicit DesktopNotifications(MainThreadQueue& main_queue) : main_queue_(main_queue) {}
    ~DesktopNotifications() override;
    DesktopNotifications(const DesktopNotifications&) = delete;
    DesktopNotifications& operator=(const DesktopNotifications&) = delete;

    // Once the application is registered, before any page can call. Adds the click's action
    // and takes the application's id as a name on the session bus: GNOME's notification service
    // delivers a click by calling the application under that name, which GApplication only
    // claims by itself when it runs as a unique instance.
    void attach(GApplication* application, EventSink& clicks);

    [[nodiscard]] std::expected<void, std::string> show(const DesktopNotice& notice) override;
    [[nodiscard]] std::expected<void, std::string> withdraw(const std::string& tab) override;

    // The id GApplication files a tab's notice under, so a newer one replaces it.
    [[nodiscard]] static std::string notification_id(const std::string& tab);

  private:
    enum class Reach { unknown, bus, no_bus };

    static void on_show_tab(GSimpleAction* action, GVariant* target, gpointer self);
    [[nodiscard]] std::expected<void, std::string> reachable() const;

    MainThreadQueue& main_queue_;
    GApplication* application_ = nullptr;  // main thread; owned by the shell host
    EventSink* clicks_ = nullptr;
    guint bus_name_ = 0;
    // Set once by attach(); read by the command workers.
    std::atomic<Reach> reach_{Reach::unknown};
};

}  // namespace pimlet::shell
