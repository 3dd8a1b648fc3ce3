#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "support/platform_interfaces.h"

namespace pimlet {

// Notification servers show long texts in full or cut them wherever they like; ours are cut
// first, at a character boundary, so what shows is the start of the line.
inline constexpr size_t kNoticeTitleLimit = 64;
inline constexpr size_t kNoticeBodyLimit = 200;
// Window labels and tab ids come back in a click's event and name the notification: they stay
// short and plain.
inline constexpr size_t kNoticeNameLimit = 128;

// The title used when the tab's name leaves nothing to show.
inline constexpr std::string_view kNoticeFallbackTitle = "Pimlet";

// One line of plain text that a notification server shows as it is: controls and line breaks
// become single spaces, characters that reorder the text around them go, and the three
// characters that markup gives a meaning to (some servers read bodies as markup, others show
// entities literally) become look-alikes that mean nothing there. Cut to at most `limit`
// characters, the last of them then "…". Invalid UTF-8 becomes U+FFFD.
[[nodiscard]] std::string notification_text(std::string_view text, size_t limit);

// The notice a page asked for, its texts made safe to show; or the argument error of `command`
// when the window label or the tab id is empty, too long, or holds anything but ASCII letters,
// digits, '-' and '_'.
[[nodiscard]] std::expected<DesktopNotice, std::string> make_desktop_notice(
    std::string_view command, std::string_view window, std::string_view tab, std::string_view title,
    std::string_view body);

// The same check for a tab id on its own.
[[nodiscard]] std::expected<void, std::string> check_notice_tab(std::string_view command,
                                                                std::string_view tab);

}  // namespace pimlet
