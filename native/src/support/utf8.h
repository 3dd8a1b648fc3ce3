#pragma once

#include <string>
#include <string_view>

namespace pimlet {

// Decodes bytes as UTF-8 and answers valid UTF-8: every maximal invalid subpart (and an incomplete
// sequence at the end) becomes one U+FFFD, as the Unicode standard recommends and browsers do.
[[nodiscard]] std::string decode_utf8_lossy(std::string_view bytes);

// How many bytes at the end of `bytes` begin a character that the next bytes could complete
// (0 to 3): a reader holds them back rather than decode a character cut by its read.
[[nodiscard]] size_t incomplete_utf8_suffix(std::string_view bytes);

// Unicode white space, for trimming decoded text.
[[nodiscard]] std::string_view trim_unicode_whitespace(std::string_view text);

// Full Unicode lower-casing of valid UTF-8 (the C library's tables, independent of the locale,
// plus U+0130's two-character mapping). Capital sigma always becomes σ: the word-final ς rule,
// which depends on the neighbouring letters, is not applied.
[[nodiscard]] std::string to_lower_unicode(std::string_view text);

}  // namespace pimlet
