#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

// What the core needs from the platform it runs on, for the app shell to implement.

namespace pimlet {

// Where native events go: the app shell delivers them to every window; tests record them.
// May be called from any thread; never called with the AppState lock held.
class EventSink {
  public:
    virtual ~EventSink() = default;
    virtual void emit(std::string_view event, const nlohmann::json& payload) = 0;
    // An event for one page only (by its PageId, as TerminalOwnership counts them): a terminal's
    // output goes to the page that owns it. A sink that knows no pages delivers it as any other.
    virtual void emit_to_page(uint64_t page, std::string_view event,
                              const nlohmann::json& payload) {
        (void)page;
        emit(event, payload);
    }
};

// Puts the count of tabs that need the user on the application's launcher icon.
// Implementations swallow every failure: a badge is never worth an error.
class DockBadge {
  public:
    virtual ~DockBadge() = default;
    virtual void set_count(uint32_t count) = 0;
};

// What a desktop notification about one tab says, and where a click on it leads.
struct DesktopNotice {
    // The label of the window that holds the tab ("main", "overflow").
    std::string window;
    std::string tab;
    std::string title;
    std::string body;
};

// Desktop notifications about tabs, one at most per tab: the app shell sends them through the
// desktop's notification server, tests record them. Callable from any thread.
class DesktopNotifier {
  public:
    virtual ~DesktopNotifier() = default;
    // Shows the notice in place of the tab's earlier one. An error text when the desktop offers
    // no way to show one at all; a server that drops it later goes unreported.
    [[nodiscard]] virtual std::expected<void, std::string> show(const DesktopNotice& notice) = 0;
    // Takes the tab's notice away, if one is showing.
    [[nodiscard]] virtual std::expected<void, std::string> withdraw(const std::string& tab) = 0;
};

}  // namespace pimlet
