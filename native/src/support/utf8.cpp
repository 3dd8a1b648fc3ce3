#include "support/utf8.h"

#include <locale.h>

#include <algorithm>
#include <cwctype>

namespace pimlet {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Decodes one code point at `pos` of valid UTF-8; advances `pos`.
char32_t next_code_point(std::string_view text, size_t& pos) {
    auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
        ++pos;
        return byte;
    }
    int length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
    char32_t cp = byte & (0x7F >> length);
    for (int i = 1; i < length && pos + i < text.size(); ++i) {
        cp = (cp << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
    }
    // Clamped so that a sequence cut short by the end of the text cannot carry `pos` past it.
    pos = std::min(pos + static_cast<size_t>(length), text.size());
    return cp;
}

void append_code_point(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool is_unicode_space(char32_t cp) {
    switch (cp) {
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x20:
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return cp >= 0x2000 && cp <= 0x200A;
    }
}

// towlower needs a locale with full tables; C.UTF-8 has them and is always present on glibc.
locale_t utf8_locale() {
    static locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return locale;
}

}  // namespace

std::string decode_utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            // Copy a run of ASCII at once: the common case by far.
            size_t start = i;
            while (i < n && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
            out.append(bytes.substr(start, i - start));
            continue;
        }
        int needed = 0;
        unsigned char lower = 0x80, upper = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            needed = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            needed = 2;
            if (lead == 0xE0) lower = 0xA0;
            if (lead == 0xED) upper = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            needed = 3;
            if (lead == 0xF0) lower = 0x90;
            if (lead == 0xF4) upper = 0x8F;
        } else {
            out.append(kReplacement);
            ++i;
            continue;
        }
        size_t j = i + 1;
        int seen = 0;
        while (seen < needed && j < n) {
            auto b = static_cast<unsigned char>(bytes[j]);
            if (b < lower || b > upper) break;
            lower = 0x80;
            upper = 0xBF;
            ++seen;
            ++j;
        }
        if (seen == needed) {
            out.append(bytes.substr(i, j - i));
        } else {
            // The lead and the continuation bytes accepted so far are one maximal subpart.
            out.append(kReplacement);
        }
        i = j;
    }
    return out;
}

size_t incomplete_utf8_suffix(std::string_view bytes) {
    const size_t n = bytes.size();
    for (size_t length = 1; length <= 3 && length <= n; ++length) {
        auto lead = static_cast<unsigned char>(bytes[n - length]);
        if ((lead & 0xC0) == 0x80) continue;  // a continuation byte: the lead is further back
        size_t needed = lead >= 0xF0 && lead <= 0xF4   ? 4
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xC2 && lead <= 0xDF ? 2
                                                       : 0;
        if (length >= needed) return 0;  // complete, or never a character
        if (length > 1) {
            // The second byte's range depends on the lead (no overlong forms, no surrogates).
            auto second = static_cast<unsigned char>(bytes[n - length + 1]);
            unsigned char lower = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
            unsigned char upper = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
            if (second < lower || second > upper) return 0;
        }
        return length;
    }
    return 0;
}

std::string_view trim_unicode_whitespace(std::string_view text) {
    size_t begin = 0;
    while (begin < text.size()) {
        size_t next = begin;
        if (!is_unicode_space(next_code_point(text, next))) break;
        begin = next;
    }
    size_t end = text.size();
    while (end > begin) {
        size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        size_t probe = start;
        if (!is_unicode_space(next_code_point(text, probe))) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::string to_lower_unicode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    locale_t locale = utf8_locale();
    size_t pos = 0;
    while (pos < text.size()) {
        auto byte = static_cast<unsigned char>(text[pos]);
        if (byte < 0x80) {
            out.push_back(static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + 32 : byte));
            ++pos;
            continue;
        }
        char32_t cp = next_code_point(text, pos);
        if (cp == 0x130) {
            // The one unconditional full mapping that the C library's single-character tables
            // lack: U+0130 lower-cases to "i" followed by U+0307 COMBINING DOT ABOVE.
            out.append("i\xCC\x87");
            continue;
        }
        if (locale != nullptr) {
            cp = static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), locale));
        }
        append_code_point(out, cp);
    }
    return out;
}

}  // namespace pimlet
