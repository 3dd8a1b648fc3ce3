#include "services/dock_badge.h"

#include "support/subprocess.h"

namespace pimlet {

std::string dock_badge_apple_script(uint32_t count) {
    // An empty badge text clears the badge.
    const std::string badge = count == 0 ? "" : std::to_string(count);
    return "tell application \"System Events\" to tell process \"Pimlet\" to set badge of dock "
           "tile to \"" +
           badge + "\"";
}

void AppleScriptDockBadge::set_count(uint32_t count) {
    // Outside macOS there is no osascript; that, and a script that fails, leave the badge as is.
    (void)run_program({"osascript", "-e", dock_badge_apple_script(count)});
}

}  // namespace pimlet
