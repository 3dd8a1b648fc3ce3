#include "services/history_search.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>

#include "services/history_entries.h"
#include "support/utf8.h"

namespace pimlet {
namespace {

// Looks up string views without building a string for each probe.
struct TransparentHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
using SeenCommands = std::unordered_set<std::string, TransparentHash, std::equal_to<>>;

constexpr uint64_t kHighBits = 0x8080808080808080ULL;

uint64_t load_word(const char* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

bool is_ascii(std::string_view text) {
    uint64_t seen = 0;
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) seen |= load_word(text.data() + i);
    for (; i < text.size(); ++i) seen |= static_cast<unsigned char>(text[i]);
    return (seen & kHighBits) == 0;
}

char lower_ascii_byte(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// ASCII-lower-cases `text` into `out`, eight bytes at a time. Answers false, leaving `out`
// unspecified, when the text is not all ASCII.
bool lower_ascii_into(std::string& out, std::string_view text) {
    out.resize(text.size());
    uint64_t seen = 0;
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        const uint64_t word = load_word(text.data() + i);
        seen |= word;
        // For bytes below 0x80 no addition carries into the next byte: the high bit of each
        // byte of `at_least_a` says byte >= 'A', that of `above_z` says byte > 'Z'.
        const uint64_t seven_bits = word & ~kHighBits;
        const uint64_t at_least_a = seven_bits + 0x3F3F3F3F3F3F3F3FULL;
        const uint64_t above_z = seven_bits + 0x2525252525252525ULL;
        const uint64_t upper = at_least_a & ~above_z & ~word & kHighBits;
        const uint64_t lowered = word | (upper >> 2);
        std::memcpy(out.data() + i, &lowered, sizeof lowered);
    }
    for (; i < text.size(); ++i) {
        seen |= static_cast<unsigned char>(text[i]);
        out[i] = lower_ascii_byte(text[i]);
    }
    return (seen & kHighBits) == 0;
}

// Finds one text in many short lines; the skip table is built once per search.
class SubstringFinder {
  public:
    explicit SubstringFinder(std::string_view needle)
        : needle_(needle), searcher_(needle.begin(), needle.end()) {}

    [[nodiscard]] bool found_in(std::string_view haystack) const {
        if (haystack.size() < needle_.size()) return false;
        return std::search(haystack.begin(), haystack.end(), searcher_) != haystack.end();
    }

  private:
    std::string_view needle_;
    std::boyer_moore_horspool_searcher<std::string_view::const_iterator> searcher_;
};

}  // namespace

std::vector<HistoryEntry> search_history(std::string_view contents, HistoryFormat format,
                                         std::string_view query, uint64_t limit) {
    std::vector<HistoryEntry> found;
    if (limit == 0) return found;

    const std::string lowered_query = to_lower_unicode(decode_utf8_lossy(query));
    const SubstringFinder finder(lowered_query);
    SeenCommands seen;
    std::string decoded;
    std::string lowered_entry;
    std::string lowered_unicode;
    HistoryEntriesFromEnd entries(contents, format);

    while (found.size() < limit) {
        std::optional<HistoryLine> entry = entries.next();
        if (!entry) break;

        // An ASCII command is its own decoding and is lower-cased eight bytes at a time; "\n"
        // ends every invalid sequence, so decoding one entry at a time gives the same text as
        // decoding the whole file.
        const bool ascii = lowered_query.empty() ? is_ascii(entry->command)
                                                 : lower_ascii_into(lowered_entry, entry->command);
        std::string_view text = entry->command;
        if (!ascii) {
            decoded = decode_utf8_lossy(entry->command);
            text = decoded;
        }

        const std::string_view command = trim_unicode_whitespace(text);
        if (command.empty()) continue;
        if (!lowered_query.empty()) {
            std::string_view lowered_command;
            if (ascii) {
                const auto offset = static_cast<size_t>(command.data() - text.data());
                lowered_command = std::string_view(lowered_entry).substr(offset, command.size());
            } else {
                lowered_unicode = to_lower_unicode(command);
                lowered_command = lowered_unicode;
            }
            if (!finder.found_in(lowered_command)) continue;
        }
        if (seen.contains(command)) continue;
        seen.emplace(command);
        found.push_back(HistoryEntry{std::string(command), entry->timestamp()});
    }
    return found;
}

}  // namespace pimlet
