/*
 * Exercises the UTF-8 helpers with byte-level cases: lossy decoding, holding back a character cut
 * by a read, trimming white space and lower-casing. Decoding and holding back belong together: a
 * reader asks incomplete_utf8_suffix how many trailing bytes to keep, decodes the rest, and puts
 * the kept bytes in front of the next read. Both must agree on which prefixes can still become a
 * character, or a cut character would turn into replacement characters.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/utf8.h"

namespace pimlet {
namespace {

// U+FFFD, the replacement character, as its three UTF-8 bytes.
constexpr const char* kFffd = "\xEF\xBF\xBD";

std::string replacements(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += kFffd;
    return out;
}

// Shared by the decoding, trimming and lower-casing tables; the name is printed when a case fails.
struct DecodeCase {
    const char* name;
    std::string bytes;
    std::string expected;
};

TEST(DecodeUtf8Lossy, ReplacesEachMaximalInvalidSubpartWithOneReplacementCharacter) {
    // A prefix that could still have become a character is replaced as one unit, so E2 82 at the
    // end gives one replacement. In E0 80 AF the 80 cannot follow E0, so each byte stands alone
    // and gives three. In the standard's example F1 80 80, E1 80 and C2 make the three before b.
    // Some literals are split because a hex escape would otherwise swallow a following letter such
    // as a or b.
    const DecodeCase cases[] = {
        {"ascii passes through", "ls -la", "ls -la"},
        {"two-byte sequence is kept", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"four-byte sequence is kept", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"highest code point is kept", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"noncharacter U+FFFF is kept", "\xEF\xBF\xBF", "\xEF\xBF\xBF"},
        {"lone continuation byte",
         "a\x80"
         "b",
         "a" + replacements(1) + "b"},
        {"run of continuation bytes, one each", "\x80\xBF", replacements(2)},
        {"overlong two-byte C0 AF", "\xC0\xAF", replacements(2)},
        {"overlong C1 lead", "\xC1\xBF", replacements(2)},
        {"overlong three-byte E0 80 AF", "\xE0\x80\xAF", replacements(3)},
        {"overlong four-byte F0 80 80 AF", "\xF0\x80\x80\xAF", replacements(4)},
        {"surrogate ED A0 80", "\xED\xA0\x80", replacements(3)},
        {"low surrogate ED BF BF", "\xED\xBF\xBF", replacements(3)},
        {"above U+10FFFF with F4 90", "\xF4\x90\x80\x80", replacements(4)},
        {"F5 lead byte", "\xF5\x80\x80\x80", replacements(4)},
        {"FF byte", "x\xFFy", "x" + replacements(1) + "y"},
        {"FE byte", "\xFE", replacements(1)},
        {"truncated two-byte at end", "ab\xC3", "ab" + replacements(1)},
        {"truncated three-byte at end", "\xE2\x82", replacements(1)},
        {"truncated four-byte at end", "\xF0\x9F\x98", replacements(1)},
        {"truncated sequence before ascii",
         "\xE2\x82"
         "a",
         replacements(1) + "a"},
        {"truncated sequence before a line feed", "\xF0\x9F\n", replacements(1) + "\n"},
        {"truncated sequence before a new lead", "\xE2\x82\xE2\x82\xAC",
         replacements(1) + "\xE2\x82\xAC"},
        // The example of the Unicode standard, 3.9 (U+FFFD substitution of maximal subparts).
        {"unicode standard example", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         "a" + replacements(3) + "b" + replacements(1) + "c" + replacements(2) + "d"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decode_utf8_lossy(c.bytes), c.expected) << c.name;
    }
}

// Reads cut at every byte of every character: the held part and the rest join into the text.
TEST(IncompleteUtf8Suffix, HoldsBackExactlyTheStartOfACutCharacter) {
    const std::string text = "a\xc3\xa4\xe2\x82\xac\xe6\xbc\xa2\xf0\x9f\x98\x80z";
    // The bound is inclusive so that an empty first read and an empty second read are covered too.
    for (size_t cut = 0; cut <= text.size(); ++cut) {
        std::string first = text.substr(0, cut);
        // For cut 5 the first read ends in E2 82, so 2 bytes are held, the first two characters
        // are sent, and AC completes the third in the next read. Holding too much would still join
        // correctly here; the exact counts are pinned by the next test.
        size_t held = incomplete_utf8_suffix(first);
        std::string sent = first.substr(0, first.size() - held);
        std::string next = first.substr(first.size() - held) + text.substr(cut);
        EXPECT_EQ(decode_utf8_lossy(sent) + decode_utf8_lossy(next), text) << "cut at " << cut;
    }
}

TEST(IncompleteUtf8Suffix, HoldsNothingThatCanNeverBecomeACharacter) {
    // E0 80, ED A0 and F4 90 look unfinished, but their second byte already rules out a valid
    // character, so waiting for more input would be pointless. C3 A4 is complete and needs no
    // holding either.
    const std::pair<const char*, size_t> cases[] = {
        {"abc", 0},  {"\xc3", 1},     {"\xe2\x82", 2},     {"\xf0\x9f\x98", 3}, {"\x80", 0},
        {"\xc0", 0}, {"\xff", 0},     {"\xe0\x80", 0},     {"\xed\xa0", 0},     {"\xf4\x90", 0},
        {"\xf5", 0}, {"\xc3\xa4", 0}, {"\x82\xac\x80", 0},
    };
    for (const auto& [bytes, held] : cases) EXPECT_EQ(incomplete_utf8_suffix(bytes), held) << bytes;
}

TEST(TrimUnicodeWhitespace, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
    const DecodeCase cases[] = {
        {"ascii blanks", " \t ls -la \r\n", "ls -la"},
        {"inner blanks stay", "a  b", "a  b"},
        {"no-break space and ideographic space", "\xC2\xA0ls\xE3\x80\x80", "ls"},
        {"next line U+0085", "\xC2\x85x\xC2\x85", "x"},
        {"line separator U+2028", "\xE2\x80\xA8x", "x"},
        {"en quad to hair space", "\xE2\x80\x80\xE2\x80\x8Ax", "x"},
        {"zero width space is not white space", "\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},
        {"only blanks", " \xC2\xA0 ", ""},
        {"empty", "", ""},
        {"non-space multibyte at the end", "x\xC3\xA9", "x\xC3\xA9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trim_unicode_whitespace(c.bytes), c.expected) << c.name;
    }
}

TEST(TrimUnicodeWhitespace, StopsAtTheEndOfATruncatedSequence) {
    // E0 A0 is the start of a three-byte sequence whose partial value reads as a space: the trim
    // must not step past the end of the text.
    const std::string truncated = "\xE0\xA0";
    const std::string_view trimmed = trim_unicode_whitespace(truncated);
    EXPECT_GE(trimmed.data(), truncated.data());
    EXPECT_LE(trimmed.data() + trimmed.size(), truncated.data() + truncated.size());
}

TEST(ToLowerUnicode, LowerCasesAsciiAndOtherScripts) {
    const DecodeCase cases[] = {
        {"ascii", "Git LOG --All", "git log --all"},
        {"latin-1 letters", "\xC3\x84\xC3\x96\xC3\x9C", "\xC3\xA4\xC3\xB6\xC3\xBC"},
        {"cyrillic", "\xD0\x90\xD0\x91", "\xD0\xB0\xD0\xB1"},
        {"greek", "\xCE\x91\xCE\x92", "\xCE\xB1\xCE\xB2"},
        {"kelvin sign becomes an ascii k", "\xE2\x84\xAA", "k"},
        {"capital I with dot above keeps its dot", "\xC4\xB0", "i\xCC\x87"},
        {"already lower and digits", "abc123", "abc123"},
        {"emoji unchanged", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(to_lower_unicode(c.bytes), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace pimlet
