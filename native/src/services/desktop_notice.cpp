/*
 * Builds a desktop notice from two names and two free texts, which are treated differently. The
 * window and tab names are checked and refused with a message that names the argument, the window
 * first. The title and body are never refused but rewritten: notification_text repairs the UTF-8,
 * works through it one code point at a time, and encodes what it kept again. Nothing is stored
 * between calls.
 */
#include "services/desktop_notice.h"

#include <cstdint>

#include "support/utf8.h"

namespace pimlet {
namespace {

// Decodes the code point at `at` of valid UTF-8 and moves past it.
char32_t next_code_point(std::string_view text, size_t& at) {
    // The lead byte gives the length and the top bits, and each following byte adds six more. For
    // C3 A9 the value starts as 3 and becomes 3 * 64 + 0x29 = 0xE9. `at` must be inside the text.
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t length = 1;
    char32_t value = lead;
    if (lead >= 0xF0) {
        length = 4;
        value = lead & 0x07u;
    } else if (lead >= 0xE0) {
        length = 3;
        value = lead & 0x0Fu;
    } else if (lead >= 0xC0) {
        length = 2;
        value = lead & 0x1Fu;
    }
    for (size_t i = 1; i < length && at + i < text.size(); ++i) {
        value = (value << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3Fu);
    }
    at += length;
    return value;
}

void append_utf8(std::string& out, char32_t value) {
    if (value < 0x80) {
        out += static_cast<char>(value);
    } else if (value < 0x800) {
        out += static_cast<char>(0xC0 | (value >> 6));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
        // U+2026, for example, becomes E2 80 A6: the top 4 bits, then 6, then 6.
        out += static_cast<char>(0xE0 | (value >> 12));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (value >> 18));
        out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    }
}

bool breaks_the_line(char32_t c) {
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// Control characters and line separators count as spaces too, so a text of several lines becomes
// one line with its words still apart.
bool is_space(char32_t c) { return c == U' ' || c == 0xA0 || c == 0x3000 || breaks_the_line(c); }

// Embeddings, overrides and isolates: text printed by a program could use them to make the
// notification read differently from what it says.
bool reorders_text(char32_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E ||
           c == 0x200F || c == 0x061C;
}

// Each replacement is one code point for one, so the length limit is unaffected. Escapes such as
// "&lt;" would be longer, and would show as they are wherever markup is not interpreted.
char32_t without_markup_meaning(char32_t c) {
    switch (c) {
        case U'<':
            return U'\u2039';  // ‹
        case U'>':
            return U'\u203A';  // ›
        case U'&':
            return U'\uFF06';  // ＆
        default:
            return c;
    }
}

bool is_plain_name(std::string_view name) {
    if (name.empty() || name.size() > kNoticeNameLimit) return false;
    // The ranges are spelled out so that the locale has no say, as it would with isalnum.
    for (char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!plain) return false;
    }
    return true;
}

std::string name_error(std::string_view command, std::string_view key, std::string_view what) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
           "`: expected " + std::string(what) + " of ASCII letters, digits, '-' and '_', 1 to " +
           std::to_string(kNoticeNameLimit) + " characters";
}

}  // namespace

// `limit` counts code points, not bytes, and includes the ellipsis of a text that was cut.
std::string notification_text(std::string_view text, size_t limit) {
    const std::string valid = decode_utf8_lossy(text);
    std::u32string kept;
    bool pending_space = false;
    size_t at = 0;
    while (at < valid.size()) {
        const char32_t c = next_code_point(valid, at);
        // Dropped before the space test, so such a character between two spaces does not split the
        // run.
        if (reorders_text(c)) continue;
        if (is_space(c)) {
            // A space is only noted here and added once another character follows. Runs shrink to
            // one space, and those at either end vanish: "  a \n b " gives "a b".
            pending_space = !kept.empty();
            continue;
        }
        if (pending_space) kept += U' ';
        pending_space = false;
        kept += without_markup_meaning(c);
        // Enough to know the text must be cut; the rest is never looked at.
        if (kept.size() > limit) break;
    }
    // Must come before the cut, where limit - 1 would wrap around for zero.
    if (limit == 0) return {};
    if (kept.size() > limit) {
        // Leaves room for the ellipsis. With a limit of 5, "abc defg" is cut to "abc ", loses its
        // space and ends as "abc…", so the result can be shorter than the limit.
        kept.resize(limit - 1);
        while (!kept.empty() && kept.back() == U' ') kept.pop_back();
        kept += U'\u2026';
    }
    std::string out;
    out.reserve(kept.size());
    for (char32_t c : kept) append_utf8(out, c);
    return out;
}

std::expected<void, std::string> check_notice_tab(std::string_view command, std::string_view tab) {
    if (!is_plain_name(tab)) return std::unexpected(name_error(command, "tab", "a tab id"));
    return {};
}

std::expected<DesktopNotice, std::string> make_desktop_notice(std::string_view command,
                                                              std::string_view window,
                                                              std::string_view tab,
                                                              std::string_view title,
                                                              std::string_view body) {
    if (!is_plain_name(window)) {
        return std::unexpected(name_error(command, "window", "a window label"));
    }
    if (auto checked = check_notice_tab(command, tab); !checked) {
        return std::unexpected(checked.error());
    }
    DesktopNotice notice;
    notice.window = window;
    notice.tab = tab;
    notice.title = notification_text(title, kNoticeTitleLimit);
    // A title of nothing but spaces or dropped characters comes back empty as well, so the test
    // follows the rewriting. The body may stay empty.
    if (notice.title.empty()) notice.title = kNoticeFallbackTitle;
    notice.body = notification_text(body, kNoticeBodyLimit);
    return notice;
}

}  // namespace pimlet
