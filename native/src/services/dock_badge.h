#pragma once

#include <cstdint>
#include <string>

namespace pimlet {

// Puts the count of tabs that need the user on the application's launcher icon.
// Implementations swallow every failure: a badge is never worth an error.
class DockBadge {
  public:
    virtual ~DockBadge() = default;
    virtual void set_count(uint32_t count) = 0;
};

}  // namespace pimlet

namespace pimlet {

// The macOS form: the AppleScript line for System Events, run with osascript.
[[nodiscard]] std::string dock_badge_apple_script(uint32_t count);

class AppleScriptDockBadge final : public DockBadge {
  public:
    void set_count(uint32_t count) override;
};

}  // namespace pimlet
