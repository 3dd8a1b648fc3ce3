/*
 * Checks the two steps that turn terminal output into a desktop notification: cleaning and
 * shortening a text, and building a notice from a window label, a tab id and two texts. The texts
 * are repaired and never refused in these cases, while the label and the id are refused with an
 * error that names the argument. The last test joins both steps, showing that a notice carries
 * cleaned texts and gets a substitute title when nothing printable is left.
 */
#include <gtest/gtest.h>

#include <string>

#include "services/desktop_notice.h"

namespace pimlet {
namespace {

struct TextCase {
    // Shown when the case fails, as the input itself may hold control characters.
    const char* what;
    std::string input;
    // Counted in characters, with the ellipsis included.
    size_t limit;
    std::string expected;
};

// The text comes from what a program printed in a terminal: it must reach the notification
// server as one plain line that no server reads as markup, however it was crafted.
TEST(NotificationText, ComesOutAsOnePlainLineNoServerReadsAsMarkup) {
    // With limit 5, "abcdefgh" keeps four characters and the ellipsis takes the fifth place. "abc
    // defgh" would be cut after the blank, which is then trimmed, so the result has four
    // characters. Some literals are split because a hex escape takes in every hex digit that
    // follows: \x85 directly before b would be read as one longer number.
    const TextCase cases[] = {
        {"plain text is kept", "Continue? [y/N]", 200, "Continue? [y/N]"},
        {"markup characters become look-alikes", "<b>Allow</b> rm -rf & co?", 200,
         "\u2039b\u203AAllow\u2039/b\u203A rm -rf \uFF06 co?"},
        {"an entity is not one any more", "&lt;img src=x&gt;", 200, "\uFF06lt;img src=x\uFF06gt;"},
        {"line breaks, tabs and escapes become single spaces", "one\r\ntwo\tthree\x1b[31mred", 200,
         "one two three [31mred"},
        {"runs of white space shrink to one space and the ends are trimmed",
         "  \n  Password:   \t ", 200, "Password:"},
        {"C1 controls and line separators count as white space",
         "a\xC2\x85"
         "b\u2028c\u2029d\xC2\x9B"
         "e",
         200, "a b c d e"},
        {"characters that reorder the text around them go", "abc\u202Eevil\u202C\u2066x\u2069", 200,
         "abcevilx"},
        {"invalid UTF-8 becomes the replacement character", "ok \xFF\xFE!", 200,
         "ok \uFFFD\uFFFD!"},
        {"nothing but white space gives nothing", " \t\r\n ", 200, ""},
        {"a text at the limit is kept whole", "abcde", 5, "abcde"},
        {"a longer one is cut to the limit, ending in an ellipsis", "abcdefgh", 5, "abcd\u2026"},
        {"the cut counts characters, not bytes", "\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9", 4,
         "\u00E9\u00E9\u00E9\u2026"},
        {"no blank is left before the ellipsis", "abc defgh", 5, "abc\u2026"},
        {"emoji outside the basic plane survive", "\U0001F680 done", 200, "\U0001F680 done"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(notification_text(c.input, c.limit), c.expected) << c.what;
    }
}

TEST(NotificationText, AHundredThousandCharacterLineIsCutWithoutReadingItAll) {
    const std::string title(100000, 'x');
    const std::string shown = notification_text(title, kNoticeTitleLimit);
    // The ellipsis uses up one place of the limit, hence one x less than the limit.
    EXPECT_EQ(shown, std::string(kNoticeTitleLimit - 1, 'x') + "\u2026");
}

// The title and body are the same in every case, so the outcome depends on the two names alone.
struct NoticeCase {
    const char* what;
    std::string window;
    std::string tab;
    // Empty when the notice is accepted; else the start of the error.
    std::string error;
};

// Window labels and tab ids travel to the notification server and back in a click's event:
// anything but a plain name is refused before a notice exists.
TEST(DesktopNotice, AcceptsPlainNamesAndRefusesAnythingElseNamingTheArgument) {
    const std::string uuid = "9b2f6a4e-2c1d-4e8b-9a7f-3d5c6b7a8e9f";
    // The NUL case passes its length, 6, because a plain literal would end at the NUL and become
    // the valid name "tab". The cases at 128 and 129 characters stand on both sides of
    // kNoticeNameLimit.
    const NoticeCase cases[] = {
        {"a window label and a tab id", "main", uuid, ""},
        {"the overflow window", "overflow", uuid, ""},
        {"underscores", "main", "tab_1", ""},
        {"a name of 128 characters", "main", std::string(kNoticeNameLimit, 'a'), ""},
        {"an empty window label", "", uuid,
         "invalid args `window` for command `show_notification`"},
        {"an empty tab id", "main", "", "invalid args `tab` for command `show_notification`"},
        {"a name of 129 characters", "main", std::string(kNoticeNameLimit + 1, 'a'),
         "invalid args `tab` for command `show_notification`"},
        {"a blank in the tab id", "main", "a b", "invalid args `tab`"},
        {"a quote in the window label", "main\"", uuid, "invalid args `window`"},
        {"a slash in the window label", "../main", uuid, "invalid args `window`"},
        {"a character beyond ASCII", "main", "t\u00E9b", "invalid args `tab`"},
        {"a NUL byte", "main", std::string("tab\0id", 6), "invalid args `tab`"},
    };
    for (const auto& c : cases) {
        auto notice = make_desktop_notice("show_notification", c.window, c.tab, "Build", "ok");
        if (c.error.empty()) {
            // An ASSERT ends the test here, since reading the fields of a refused notice would not
            // be valid.
            ASSERT_TRUE(notice.has_value()) << c.what << ": " << notice.error();
            EXPECT_EQ(notice->window, c.window) << c.what;
            EXPECT_EQ(notice->tab, c.tab) << c.what;
        } else {
            ASSERT_FALSE(notice.has_value()) << c.what;
            // Compares the beginning, as several cases give just the part of the message that
            // names the argument.
            EXPECT_TRUE(notice.error().starts_with(c.error)) << c.what << ": " << notice.error();
        }
    }
}

TEST(DesktopNotice, CutsAndCleansItsTextsAndFallsBackToTheAppNameForAnEmptyTitle) {
    // Both texts are built longer than the title limit; the markup sits at the start of the body,
    // where the cut cannot remove it.
    auto notice = make_desktop_notice("show_notification", "main", "tab", std::string(500, 't'),
                                      "<i>" + std::string(500, 'b'));
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->title, std::string(kNoticeTitleLimit - 1, 't') + "\u2026");
    EXPECT_TRUE(notice->body.starts_with("\u2039i\u203A"));
    EXPECT_EQ(notice->body.find('<'), std::string::npos);

    // Escape, bell and line feed all count as white space, so the title shrinks to nothing and the
    // fallback steps in. An empty body stays empty.
    auto untitled = make_desktop_notice("show_notification", "main", "tab", "\x1b\x07\n", "");
    ASSERT_TRUE(untitled.has_value());
    EXPECT_EQ(untitled->title, kNoticeFallbackTitle);
    EXPECT_EQ(untitled->body, "");
}

}  // namespace
}  // namespace pimlet
