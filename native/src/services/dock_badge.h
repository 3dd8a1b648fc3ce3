#pragma once

#include <cstdint>
#include <string>

#include "support/platform_interfaces.h"

namespace pimlet {

// The macOS form: the AppleScript line for System Events, run with osascript.
[[nodiscard]] std::string dock_badge_apple_script(uint32_t count);

class AppleScriptDockBadge final : public DockBadge {
  public:
    void set_count(uint32_t count) override;
};

}  // namespace pimlet
