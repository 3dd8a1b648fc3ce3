/*
 * Turns a notice into a GNotification and carries the user's click back to the pages. attach() has
 * to come first: it stores the application and the click sink, registers the action and settles
 * whether there is a session bus. show() and withdraw() check that verdict and then post the
 * GApplication work to the main thread queue, so success from them means queued, not displayed.
 */
#include "shell/desktop_notifications.h"

#include <nlohmann/json.hpp>

namespace pimlet::shell {

DesktopNotifications::~DesktopNotifications() {
    // Zero means that attach() never ran or found no bus, so there is no name to give up.
    if (bus_name_ != 0) g_bus_unown_name(bus_name_);
}

std::string DesktopNotifications::notification_id(const std::string& tab) { return "tab-" + tab; }

void DesktopNotifications::attach(GApplication* application, EventSink& clicks) {
    application_ = application;
    clicks_ = &clicks;
    // The "(ss)" type has to match the target built in show() and the format read in
    // on_show_tab(): window first, then tab.
    GSimpleAction* action = g_simple_action_new(kShowTabAction, G_VARIANT_TYPE("(ss)"));
    g_signal_connect(action, "activate", G_CALLBACK(on_show_tab), this);
    g_action_map_add_action(G_ACTION_MAP(application), G_ACTION(action));
    g_object_unref(action);

    GDBusConnection* bus = g_application_get_dbus_connection(application);
    if (bus == nullptr) {
        reach_ = Reach::no_bus;
        return;
    }
    // Another instance on the same bus (an automated test's) keeps the name; notices still
    // work through the freedesktop.org server, which answers on our own connection.
    bus_name_ = g_bus_own_name_on_connection(bus, g_application_get_application_id(application),
                                             G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE, nullptr, nullptr,
                                             nullptr, nullptr);
    reach_ = Reach::bus;
}

void DesktopNotifications::on_show_tab(GSimpleAction*, GVariant* target, gpointer self) {
    auto* notifications = static_cast<DesktopNotifications*>(self);
    const char* window = nullptr;
    const char* tab = nullptr;
    // "&s" borrows the strings from the variant: nothing is freed here, and the pointers last only
    // as long as the target.
    g_variant_get(target, "(&s&s)", &window, &tab);
    notifications->clicks_->emit(kClickedEvent, {{"window", window}, {"tab", tab}});
}

std::expected<void, std::string> DesktopNotifications::reachable() const {
    // Reach::unknown fails too, so a call made before attach() gets this same error.
    if (reach_.load() != Reach::bus) {
        return std::unexpected(
            std::string("desktop notifications need a session bus, and there is none"));
    }
    return {};
}

std::expected<void, std::string> DesktopNotifications::show(const DesktopNotice& notice) {
    if (auto ready = reachable(); !ready) return ready;
    // The notice is captured by copy because this may run after show() has returned and the
    // caller's notice is gone.
    main_queue_.post([this, notice] {
        GNotification* notification = g_notification_new(notice.title.c_str());
        if (!notice.body.empty()) g_notification_set_body(notification, notice.body.c_str());
        GIcon* icon = g_themed_icon_new(g_application_get_application_id(application_));
        g_notification_set_icon(notification, icon);
        g_object_unref(icon);
        // The "app." prefix directs the click to the application's action map. The new variant is
        // floating, and the notification takes it over.
        g_notification_set_default_action_and_target_value(
            notification, (std::string("app.") + kShowTabAction).c_str(),
            g_variant_new("(ss)", notice.window.c_str(), notice.tab.c_str()));
        g_application_send_notification(application_, notification_id(notice.tab).c_str(),
                                        notification);
        g_object_unref(notification);
    });
    return {};
}

std::expected<void, std::string> DesktopNotifications::withdraw(const std::string& tab) {
    if (auto ready = reachable(); !ready) return ready;
    main_queue_.post([this, id = notification_id(tab)] {
        g_application_withdraw_notification(application_, id.c_str());
    });
    return {};
}

}  // namespace pimlet::shell
