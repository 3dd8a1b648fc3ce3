#pragma once

#include <expected>
#include <string>

#include "services/desktop_notice.h"

namespace pimlet {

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
